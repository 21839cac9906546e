import { describe, expect, it, vi } from 'vitest';
import { onceQuietly, quietly } from './quietly.js';

describe('quiet calls', () => {
  it.each([
    ['a rejection', () => Promise.reject(new Error('refused'))],
    ['a synchronous throw', () => {
      throw new Error('broken');
    }],
    ['a plain value', () => 42],
  ])('quietly drops %s and starts the call at once', async (_name, impl) => {
    const call = vi.fn(impl);
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    expect(() => quietly(call)).not.toThrow();
    expect(call).toHaveBeenCalledTimes(1);
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off('unhandledRejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });

  it('onceQuietly runs its removal only the first time, even when that one fails', () => {
    const remove = vi.fn(() => Promise.reject(new Error('gone')));
    const release = onceQuietly(remove);
    release();
    release();
    expect(remove).toHaveBeenCalledTimes(1);
  });
});
