import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// One page, one stylesheet, one module script under /assets/, embedded into the program.
export default defineConfig({
  plugins: [react()],
  base: '/',
  define: {
    __PUBLIC_BASE_URL__: JSON.stringify(process.env.VELMORA_PUBLIC_BASE_URL || 'http://127.0.0.1:3000'),
  },
  build: {
    outDir: process.env.VELMORA_WEB_OUT_DIR || 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    cssCodeSplit: false,
    modulePreload: false,
    sourcemap: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./test/setup.js'],
    // Only a hang should fail a test: on the shared machine a screen test takes 1 s or 5 s by load.
    testTimeout: 30000,
    include: ['**/*.test.{js,jsx}'],
    exclude: ['node_modules/**', 'dist/**'],
  },
});
