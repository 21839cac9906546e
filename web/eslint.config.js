// Lint of the front end: the language's recommended rules, React's JSX use of names, and
// the rules of hooks with their dependency check.
import js from '@eslint/js';
import react from 'eslint-plugin-react';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

export default [
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  {
    files: ['**/*.{js,jsx}'],
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
      globals: { ...globals.browser, __PUBLIC_BASE_URL__: 'readonly' },
    },
    plugins: { react, 'react-hooks': reactHooks },
    settings: { react: { version: '18.3' } },
    rules: {
      ...reactHooks.configs.recommended.rules,
      'react/jsx-uses-vars': 'error',
      'react/jsx-uses-react': 'off',
    },
  },
  {
    // The shell injects these into the page as classic scripts, not as modules.
    files: ['injected/*.js'],
    ignores: ['injected/*.test.js'],
    languageOptions: { sourceType: 'script' },
  },
  {
    // Tests, their helpers, the benchmarks and the build configuration also run under Node.js.
    files: ['**/*.test.{js,jsx}', 'test/**', 'services/test-support/**', 'bench/**', 'vite.config.js', 'eslint.config.js'],
    languageOptions: { globals: { ...globals.node, ...globals.vitest } },
  },
];
