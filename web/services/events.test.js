import { onCompressProgress } from './events.js';
import { installShellStub, removeShellStub } from './test-support/shellStub.js';

afterEach(removeShellStub);

describe('onCompressProgress', () => {
  test('registers for any target, delivers payloads alone, and unsubscribes in order', async () => {
    const order = [];
    const shell = installShellStub({
      'plugin:event|listen': () => 17,
      'plugin:event|unlisten': (args) => {
        order.push(['unlisten', args, shell.callbacks.size]);
        return null;
      },
    });
    const payloads = [];
    const unsubscribe = await onCompressProgress((p) => payloads.push(p));

    const [, listenArgs] = shell.invoke.mock.calls[0];
    expect(listenArgs).toEqual({
      event: 'compress-progress',
      target: { kind: 'Any' },
      handler: expect.any(Number),
    });
    const deliver = shell.callbacks.get(listenArgs.handler);
    deliver({ event: 'compress-progress', id: 17, payload: { done: 1, total: 3, album: 'A' } });
    expect(payloads).toEqual([{ done: 1, total: 3, album: 'A' }]);

    await unsubscribe();
    // The page-side callback was gone before the service was asked to drop the listener.
    expect(order).toEqual([['unlisten', { event: 'compress-progress', eventId: 17 }, 0]]);
    await unsubscribe();
    expect(shell.invoke).toHaveBeenCalledTimes(2);
  });

  test('a refused registration rejects with its text and keeps no callback', async () => {
    const shell = installShellStub({
      'plugin:event|listen': () => {
        throw 'Command plugin:event|listen not allowed by ACL';
      },
    });
    await expect(onCompressProgress(() => {})).rejects.toBe(
      'Command plugin:event|listen not allowed by ACL',
    );
    expect(shell.callbacks.size).toBe(0);
  });

  test('a failed unlisten still resolves the unsubscribe', async () => {
    installShellStub({
      'plugin:event|listen': () => 3,
      'plugin:event|unlisten': () => {
        throw 'gone';
      },
    });
    const unsubscribe = await onCompressProgress(() => {});
    await expect(unsubscribe()).resolves.toBeUndefined();
  });
});
