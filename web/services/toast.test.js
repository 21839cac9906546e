// Each test loads the bus afresh: its id counter lives as long as the module.
async function freshBus() {
  vi.resetModules();
  return import('./toast.js');
}

describe('toast bus', () => {
  test('ids count up across kinds from 1, and empty texts use no id', async () => {
    const { toast, subscribeToasts } = await freshBus();
    const seen = [];
    subscribeToasts((t) => seen.push(t));

    toast.error('first');
    toast.error('');
    toast.error(null);
    toast.info(undefined);
    toast.success(0);
    toast.error([]);
    toast.success(42);
    toast.info('third');

    expect(seen).toEqual([
      { id: 1, kind: 'err', message: 'first' },
      { id: 2, kind: 'ok', message: '42' },
      { id: 3, kind: 'info', message: 'third' },
    ]);
  });

  test('listeners get each toast synchronously in the order they subscribed', async () => {
    const { toast, subscribeToasts } = await freshBus();
    const calls = [];
    subscribeToasts((t) => calls.push(['a', t.id]));
    subscribeToasts((t) => calls.push(['b', t.id]));
    toast.success('saved');
    expect(calls).toEqual([
      ['a', 1],
      ['b', 1],
    ]);
  });

  test('a toast published with no listener is lost but still takes its id', async () => {
    const { toast, subscribeToasts } = await freshBus();
    toast.error('nobody hears this');
    const seen = [];
    const unsubscribe = subscribeToasts((t) => seen.push(t.id));
    toast.error('heard');
    unsubscribe();
    toast.error('after unsubscribe');
    expect(seen).toEqual([2]);
  });
});
