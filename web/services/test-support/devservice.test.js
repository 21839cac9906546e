import { startDevService } from './devservice.js';

// The test's thread can be held up for seconds right after an answer (a large file read, a
// long collection, a loaded machine). The service drops a connection left idle for about six
// seconds, counted from its answer, while the test's connection pool counts only from when
// its thread comes back: a request written onto such a connection finds it closed.
describe('requests of the test support to the local service', () => {
  let service;

  beforeAll(async () => {
    service = await startDevService();
  }, 30000);

  afterAll(async () => {
    await service?.stop();
  });

  const holdThread = (ms) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
  // After the pool has taken the last connection back, before the service's close is read.
  const nextTurn = () => new Promise((resolve) => setImmediate(resolve));

  test('still reach the service after the thread was held past its idle timeout', async () => {
    await service.hook('DELETE', '/requests');
    holdThread(7500);
    await nextTurn();
    await expect(service.hook('GET', '/requests')).resolves.toEqual({
      requests: [expect.objectContaining({ method: 'DELETE', path: '/__test/requests', status: 200 })],
    });
  }, 30000);
});
