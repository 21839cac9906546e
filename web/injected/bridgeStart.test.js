// The page's start script, run as the shell runs it: evaluated in a fresh page of its own,
// then called with the channel's name, the per-launch key and the services' start-up code.
// A stand-in for webkit.messageHandlers journals each message and answers it with the next
// reply given.
import fs from 'node:fs';
import path from 'node:path';
import { JSDOM } from 'jsdom';

const source = fs.readFileSync(path.join(import.meta.dirname, 'bridgeStart.js'), 'utf8');
const key = '00112233445566778899aabbccddeeff';

// A page with the message channel `velmora` (unless `channel` is false) and the script run in it.
function startPage({ channel = true, services = [], replies = [] } = {}) {
  const dom = new JSDOM('<!doctype html><title>t</title>', { runScripts: 'outside-only' });
  const window = dom.window;
  const sent = [];
  if (channel) {
    const postMessage = vi.fn((message) => {
      sent.push(message);
      const reply = replies.shift();
      return typeof reply === 'function' ? reply(message) : Promise.resolve(reply);
    });
    window.webkit = { messageHandlers: { velmora: { postMessage } } };
  }
  const start = window.eval(source);
  start('velmora', key, services);
  return { window, shell: window.velmoraShell, sent, replies };
}

// What a call settled with, in a form that tells a byte array from a plain array.
const settled = (promise, window) =>
  promise.then(
    (value) => ({ resolved: value instanceof window.Uint8Array ? ['Uint8Array', ...value] : value }),
    (failure) => ({ rejected: failure }),
  );

// Every reply and continuation waiting in the page has run.
const quiet = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the shell object', () => {
  test('is published frozen, hidden from enumeration and fixed for the life of the page', () => {
    const { window, shell } = startPage();
    expect(Object.keys(shell).sort()).toEqual(['invoke', 'invokeBytes', 'registerCallback', 'unregisterCallback']);
    expect(Object.isFrozen(shell)).toBe(true);
    const descriptor = Object.getOwnPropertyDescriptor(window, 'velmoraShell');
    expect(descriptor).toMatchObject({ enumerable: false, configurable: false, writable: false });
    expect(Object.keys(window)).not.toContain('velmoraShell');

    // A second run in the same page keeps the first object and its key.
    window.eval(source)('velmora', 'another-key', []);
    expect(window.velmoraShell).toBe(shell);
  });

  test('is not made in a page without the message channel, and no service code runs there', () => {
    const service = vi.fn();
    const { window } = startPage({ channel: false, services: [service] });
    expect(window.velmoraShell).toBeUndefined();
    expect(service).not.toHaveBeenCalled();
  });

  test("runs each service's start-up code with the object before freezing it, and with invoke", async () => {
    const order = [];
    const { shell, sent } = startPage({
      replies: ['{"ok":true,"value":null}'],
      services: [
        (object, invoke) => {
          order.push('os');
          object.os = Object.freeze({ platform: 'linux' });
          invoke('plugin:os|arch');
        },
        () => order.push('shell'),
      ],
    });
    expect(order).toEqual(['os', 'shell']);
    expect(shell.os).toEqual({ platform: 'linux' });
    expect(sent).toEqual([{ key, name: 'plugin:os|arch', body: '{}' }]);
  });
});

describe('calls', () => {
  test('carry the key, the name as a text and the arguments as JSON text or as bytes', () => {
    const { window, shell, sent } = startPage();
    const cyclic = {};
    cyclic.self = cyclic;
    const bytes = new window.Uint8Array([9, 8, 7, 6, 5]);
    const cases = [
      [['scan_albums', { folder: '/p' }], { name: 'scan_albums', body: '{"folder":"/p"}' }],
      [['keychain_get'], { name: 'keychain_get', body: '{}' }],
      [[42, null], { name: '42', body: 'null' }],
      [['x', [1, 'a']], { name: 'x', body: '[1,"a"]' }],
      // Arguments that JSON cannot write go without a body; the host then reads none.
      [['x', { n: 10n }], { name: 'x' }],
      [['x', cyclic], { name: 'x' }],
      [['x', () => 1], { name: 'x' }],
      [['write', bytes.buffer], { name: 'write', bytes: [9, 8, 7, 6, 5] }],
      [['write', bytes.subarray(1, 3)], { name: 'write', bytes: [8, 7] }],
      [['write', new window.DataView(bytes.buffer, 3)], { name: 'write', bytes: [6, 5] }],
      [['write', new window.Uint16Array([258])], { name: 'write', bytes: [2, 1] }],
    ];
    for (const [args] of cases) shell.invoke(...args);
    expect(sent).toEqual(cases.map(([, message]) => ({ key, ...message })));
  });

  test('a name that cannot be read as a text is refused without a message', async () => {
    const { window, shell, sent } = startPage();
    const name = { toString: () => { throw new Error('no'); } };
    expect(await settled(shell.invoke(name, {}), window)).toEqual({
      rejected: 'The command name cannot be read as a text',
    });
    expect(sent).toEqual([]);
  });
});

describe('replies', () => {
  test('give the value, the host error text, or a byte array to invokeBytes', async () => {
    const hostText = 'read /x: No such file or directory (os error 2)';
    const cases = [
      ['invoke', '{"ok":true,"value":{"total":3,"albums":[]}}', { resolved: { total: 3, albums: [] } }],
      ['invoke', '{"ok":true,"value":null}', { resolved: null }],
      ['invoke', '{"ok":true,"value":"cover.webp"}', { resolved: 'cover.webp' }],
      ['invoke', '{"ok":true}', { resolved: undefined }],
      // A failure rejects with the host's text itself, not an error object.
      ['invoke', JSON.stringify({ ok: false, error: hostText }), { rejected: hostText }],
      ['invokeBytes', JSON.stringify({ ok: false, error: hostText }), { rejected: hostText }],
      ['invoke', '{"ok":false,"error":7}', { rejected: '7' }],
      ['invoke', 'not json', { rejected: "The host's answer is not JSON" }],
      ['invoke', '', { rejected: "The host's answer is not JSON" }],
      // A byte array's text alone: a plain array for invoke, a Uint8Array for invokeBytes.
      ['invoke', '[0,9,10,99,100,255]', { resolved: [0, 9, 10, 99, 100, 255] }],
      ['invokeBytes', '[0,9,10,99,100,255]', { resolved: ['Uint8Array', 0, 9, 10, 99, 100, 255] }],
      ['invokeBytes', '[]', { resolved: ['Uint8Array'] }],
      ['invokeBytes', '[5]', { resolved: ['Uint8Array', 5] }],
      ['invokeBytes', '{"ok":true,"value":[1,2]}', { resolved: [1, 2] }],
      // Texts that are no plain byte array are read as JSON, or refused.
      ['invokeBytes', '[1, 2]', { resolved: [1, 2] }],
      ['invokeBytes', '[256]', { resolved: [256] }],
      ['invokeBytes', '[7,1234]', { resolved: [7, 1234] }],
      ['invokeBytes', '[01]', { rejected: "The host's answer is not JSON" }],
      ['invokeBytes', '[1,2', { rejected: "The host's answer is not JSON" }],
      ['invokeBytes', '[1,]', { rejected: "The host's answer is not JSON" }],
      ['invokeBytes', '[1]]', { rejected: "The host's answer is not JSON" }],
    ];
    const { window, shell } = startPage({ replies: cases.map(([, reply]) => reply) });
    const got = [];
    for (const [method] of cases) got.push(await settled(shell[method]('read_bytes', { path: '/x' }), window));
    expect(got).toEqual(cases.map(([, , expected]) => expected));
  });

  test('a large byte array arrives whole', async () => {
    const bytes = Array.from({ length: 70000 }, (_, i) => (i * 7919 + (i >> 3)) % 256);
    const { window, shell } = startPage({ replies: [`[${bytes.join(',')}]`] });
    const read = await shell.invokeBytes('read_bytes', { path: '/x' });
    expect(read).toBeInstanceOf(window.Uint8Array);
    expect(Array.from(read)).toEqual(bytes);
  });

  test('a failed message rejects with its message text', async () => {
    const cases = [
      [() => Promise.reject(new Error('the channel is gone')), 'the channel is gone'],
      [() => Promise.reject('plain text'), 'plain text'],
      [() => Promise.reject({ message: 12 }), '12'],
      [() => Promise.reject(null), 'null'],
    ];
    const { window, shell } = startPage({ replies: cases.map(([reply]) => reply) });
    for (const [, text] of cases) expect(await settled(shell.invoke('x'), window)).toEqual({ rejected: text });
  });

  test('a call the host dropped stays pending', async () => {
    const { shell } = startPage({ replies: [undefined, null, 5] });
    const outcomes = [];
    for (let i = 0; i < 3; i++) shell.invoke('x').then(() => outcomes.push('resolved'), () => outcomes.push('rejected'));
    await quiet();
    expect(outcomes).toEqual([]);
  });
});

describe('callbacks', () => {
  test('are numbered from 1, take what the host delivers, and stop when removed', () => {
    const { window, shell } = startPage();
    const deliver = shell[window.Symbol.for('velmora.deliver')];
    const first = [];
    const second = [];
    const a = shell.registerCallback((data) => first.push(data));
    const b = shell.registerCallback((data) => second.push(data));
    expect([a, b]).toEqual([1, 2]);

    deliver(a, { event: 'compress-progress', payload: { done: 1, total: 2, album: 'A' } });
    deliver(b, 'two');
    deliver(99, 'nobody');
    shell.unregisterCallback(a);
    deliver(a, 'after removal');
    expect(first).toEqual([{ event: 'compress-progress', payload: { done: 1, total: 2, album: 'A' } }]);
    expect(second).toEqual(['two']);
    expect(shell.registerCallback(() => {})).toBe(3);
  });

  test('a callback that throws is reported on the console and does not stop the delivery', () => {
    const { window, shell } = startPage();
    const deliver = shell[window.Symbol.for('velmora.deliver')];
    const error = vi.spyOn(window.console, 'error').mockImplementation(() => {});
    const failure = new Error('listener broke');
    const id = shell.registerCallback(() => {
      throw failure;
    });
    expect(() => deliver(id, {})).not.toThrow();
    expect(error).toHaveBeenCalledWith(failure);
  });

  test('only functions can be registered', () => {
    const { window, shell } = startPage();
    expect(() => shell.registerCallback('not a function')).toThrow(window.TypeError);
  });
});
