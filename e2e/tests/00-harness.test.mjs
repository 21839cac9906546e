// The harness itself, without the program: a started process counts as listening only on a
// port it holds, and a port named to a process in advance is one nothing else is handed meanwhile.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import { spawn } from 'node:child_process';
import { freePortOutsideSystemRange, systemPortRange } from '../lib/ports.mjs';
import { keepSpawnError, stopProcess, waitForListener, waitForPort } from '../lib/processes.mjs';

// A node process running `code`; `child.printed` settles with the first line it prints.
function startNode(code) {
  const child = keepSpawnError(spawn(process.execPath, ['-e', code], { stdio: ['ignore', 'pipe', 'inherit'] }));
  let output = '';
  child.printed = new Promise((resolve) => {
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (output.includes('\n')) resolve(output.slice(0, output.indexOf('\n')));
    });
  });
  return child;
}

// Another process's listener, as a web inspector server is to a driver: it hangs up on what it
// does not understand.
async function stranger(port = 0) {
  const server = net.createServer((socket) => socket.on('data', () => socket.destroy()));
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return { port: server.address().port, close: () => new Promise((resolve) => server.close(resolve)) };
}

const listenOn = (port) => `require('net').createServer().listen(${port}, '127.0.0.1', function () {
  console.log(this.address().port);
}).on('error', () => process.exit(1));`;

describe('the harness waits for the process it started', () => {
  test('a port counts as ready when the started process listens on it', async () => {
    const port = await freePortOutsideSystemRange();
    const child = startNode(listenOn(port));
    try {
      assert.equal(await waitForPort(port, { child, what: 'the child' }), port);
    } finally {
      await stopProcess(child);
    }
  });

  // A driver whose port another process took first ends with "Unable to listen"; the port still
  // answers, from the other process.
  test('a port answered by another process is not the started process listening', async () => {
    const other = await stranger();
    const child = startNode(listenOn(other.port));
    try {
      await assert.rejects(waitForPort(other.port, { child, what: 'the child' }), /^Error: the child: the process ended \(code 1\) before it listened$/);
    } finally {
      await stopProcess(child);
      await other.close();
    }
  });

  test('a process taking any free port is found on the port it holds, not on another', async () => {
    const other = await stranger();
    const child = startNode(listenOn(0));
    try {
      const port = await waitForListener(child, { what: 'the child' });
      // The socket is listed before the child's callback prints its port.
      assert.equal(port, Number(await child.printed));
      assert.notEqual(port, other.port);
    } finally {
      await stopProcess(child);
      await other.close();
    }
  });

  test('a process that ends without listening is reported', async () => {
    const child = startNode('process.exit(3)');
    await assert.rejects(waitForListener(child, { what: 'the child' }), /^Error: the child: the process ended \(code 3\) before it listened$/);
  });
});

describe('ports named in advance', () => {
  test('are free and outside the range the system hands out by itself', async () => {
    const { low, high } = systemPortRange();
    for (let i = 0; i < 20; i++) {
      const port = await freePortOutsideSystemRange();
      assert.ok(port < low || port > high, `${port} is in ${low}-${high}`);
      const held = await stranger(port);  // free: it can be bound
      await held.close();
    }
  });
});
