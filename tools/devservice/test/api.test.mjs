import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, beforeEach, describe, test } from 'node:test';
import { account, startService } from './helpers.mjs';

describe('sign-in and the account', () => {
  let service;
  before(async () => {
    service = await startService();
  });
  after(() => service.stop());
  beforeEach(() => service.request('POST', '/__test/reset'));

  test('listens on the loopback interface only', () => {
    assert.match(service.url, /^http:\/\/127\.0\.0\.1:\d+$/);
  });

  const refusals = [
    ['a wrong password', { email: account.email, password: 'nope' }, 401, 'Invalid email or password.'],
    ['an unknown e-mail', { email: 'x@y.z', password: account.password }, 401, 'Invalid email or password.'],
    ['a missing password', { email: account.email }, 400, 'Email and password are required.'],
    ['a password that is not text', { email: account.email, password: 12 }, 400, 'Email and password are required.'],
  ];
  for (const [name, body, status, error] of refusals) {
    test(`refuses ${name}`, async () => {
      const answer = await service.request('POST', '/api/auth/login', { json: body });
      assert.equal(answer.status, status);
      assert.deepEqual(answer.data, { error });
    });
  }

  test('signs in with the seeded account, e-mail case and blanks aside', async () => {
    const answer = await service.request('POST', '/api/auth/login', {
      json: { email: `  ${account.email.toUpperCase()} `, password: account.password },
    });
    assert.equal(answer.status, 200);
    assert.match(answer.data.token, /^[A-Za-z0-9_-]{40,}$/);
    assert.deepEqual(answer.data.photographer, {
      studioName: 'North Light', slug: 'north-light', maxEvents: 3, maxPhotosPerEvent: 50, email: account.email,
    });
    const me = await service.request('GET', '/api/auth/me', { token: answer.data.token });
    assert.deepEqual(me.data, { photographer: answer.data.photographer, eventCount: 0 });
  });

  test('every sign-in gets a token of its own', async () => {
    const [a, b] = [await service.signIn(), await service.signIn()];
    assert.notEqual(a, b);
  });

  test('an inactive account is refused with a text naming it inactive, old tokens too', async () => {
    const token = await service.signIn();
    await service.request('POST', '/__test/account', { json: { active: false } });
    const login = await service.request('POST', '/api/auth/login', {
      json: { email: account.email, password: account.password },
    });
    assert.equal(login.status, 403);
    assert.match(login.data.error, /inactive/i);
    const me = await service.request('GET', '/api/auth/me', { token });
    assert.equal(me.status, 403);
  });

  for (const [name, token] of [['no token', undefined], ['an unknown token', 'forged-token']]) {
    test(`requests with ${name} are refused with 401`, async () => {
      for (const urlPath of ['/api/auth/me', '/api/events', '/api/contact', '/api/ads/random']) {
        const answer = await service.request('GET', urlPath, { token });
        assert.equal(answer.status, 401, urlPath);
        assert.equal(typeof answer.data.error, 'string');
      }
    });
  }

  test('the public contact and the update check need no token', async () => {
    assert.equal((await service.request('GET', '/api/public/contact')).status, 200);
    assert.deepEqual((await service.request('GET', '/api/app-version')).data, { version: '2.0.0', url: '', notes: '' });
  });
});

describe('events', () => {
  let service;
  let token;
  before(async () => {
    service = await startService();
  });
  after(() => service.stop());
  beforeEach(async () => {
    await service.request('POST', '/__test/reset');
    token = await service.signIn();
  });

  test('are created with every Event field, listed newest first and read back by slug', async () => {
    const created = await service.createEvent(token, 'anna-marc');
    assert.equal(created.status, 201);
    assert.deepEqual(created.data.event, {
      eventSlug: 'anna-marc', title: 'Event anna-marc', clientName: 'C', galleryPw: 'pw',
      suggestedDeliveryCount: 10, mode: 'selection', status: 'open', totalPhotos: 0,
      uploadStatus: 'pending', hasReport: false, deletedCount: 0, remainingCount: 0, coverImage: '',
    });
    await service.createEvent(token, 'second', { mode: 'sharing' });
    const list = await service.request('GET', '/api/events', { token });
    assert.deepEqual(list.data.events.map((e) => [e.eventSlug, e.mode]), [['second', 'sharing'], ['anna-marc', 'selection']]);
    const one = await service.request('GET', '/api/events/anna-marc', { token });
    assert.deepEqual(one.data.event, created.data.event);
    assert.equal((await service.request('GET', '/api/auth/me', { token })).data.eventCount, 2);
  });

  const badBodies = [
    ['no title', { title: '  ', eventSlug: 'a' }],
    ['a slug with capitals and blanks', { title: 't', eventSlug: 'A B' }],
    ['an empty slug', { title: 't', eventSlug: '' }],
    ['a slug past 60 characters', { title: 't', eventSlug: 'a'.repeat(61) }],
    ['an unknown mode', { title: 't', eventSlug: 'a', mode: 'gallery' }],
    ['a negative count', { title: 't', eventSlug: 'a', suggestedDeliveryCount: -1 }],
    ['a count that is text', { title: 't', eventSlug: 'a', suggestedDeliveryCount: '5' }],
  ];
  for (const [name, body] of badBodies) {
    test(`creation with ${name} is a 400 with an error text`, async () => {
      const answer = await service.request('POST', '/api/events', { token, json: body });
      assert.equal(answer.status, 400);
      assert.equal(typeof answer.data.error, 'string');
      assert.equal((await service.request('GET', '/api/events', { token })).data.events.length, 0);
    });
  }

  for (const [name, body] of [['broken JSON', '{"title":'], ['a JSON array', '[1]'], ['a JSON text', '"x"']]) {
    test(`a body of ${name} is a 400, never a crash`, async () => {
      const answer = await service.request('POST', '/api/events', {
        token, body, headers: { 'Content-Type': 'application/json' },
      });
      assert.equal(answer.status, 400);
      assert.equal(typeof answer.data.error, 'string');
    });
  }

  test('a second event with the same slug is refused; the plan limit refuses the fourth', async () => {
    await service.createEvent(token, 'one');
    assert.equal((await service.createEvent(token, 'one')).status, 409);
    await service.createEvent(token, 'two');
    await service.createEvent(token, 'three');
    const over = await service.createEvent(token, 'four');
    assert.equal(over.status, 403);
    assert.match(over.data.error, /limit/i);
  });

  test('the edit patch changes only the members it holds', async () => {
    await service.createEvent(token, 'ev');
    const patched = await service.request('PATCH', '/api/events/ev', {
      token, json: { title: 'New title', password: 'n3w', suggestedDeliveryCount: 0, status: 'files_moved' },
    });
    assert.equal(patched.status, 200);
    assert.deepEqual(
      [patched.data.event.title, patched.data.event.galleryPw, patched.data.event.suggestedDeliveryCount,
        patched.data.event.clientName, patched.data.event.status],
      ['New title', 'n3w', 0, 'C', 'open'],
    );
    for (const coverImage of ['../state.json', '/etc/passwd', 'a\\b.webp', 7]) {
      const refused = await service.request('PATCH', '/api/events/ev', { token, json: { coverImage } });
      assert.equal(refused.status, 400, String(coverImage));
    }
  });

  test('status transitions of the event screens', async () => {
    await service.createEvent(token, 'ev');
    const step = async (action) => service.request('POST', `/api/events/ev/${action}`, { token });

    assert.equal((await step('reopen')).status, 409); // not submitted yet
    assert.equal((await step('convert-selection')).status, 409); // already selection
    assert.equal((await step('finalize')).data.event.uploadStatus, 'complete');
    assert.equal((await step('finalize')).status, 200); // a resumed run finalizes again

    await service.request('POST', '/__test/events/ev/client-deletions', { json: { photos: ['A/IMG_1'] } });
    let event = (await service.request('GET', '/api/events/ev', { token })).data.event;
    assert.deepEqual([event.status, event.hasReport, event.deletedCount], ['submitted', true, 1]);

    event = (await step('reopen')).data.event;
    assert.deepEqual([event.status, event.hasReport], ['open', false]);
    event = (await step('convert-sharing')).data.event;
    assert.equal(event.mode, 'sharing');
    assert.equal((await step('convert-sharing')).status, 409);
    assert.equal((await step('reopen')).status, 409);
    event = (await step('convert-selection')).data.event;
    assert.deepEqual([event.mode, event.status], ['selection', 'open']);

    assert.deepEqual((await service.request('DELETE', '/api/events/ev', { token })).data, { ok: true });
    assert.equal((await service.request('GET', '/api/events/ev', { token })).status, 404);
  });

  test('unknown events, paths and methods answer a JSON error', async () => {
    const cases = [
      ['GET', '/api/events/nobody', 404],
      ['POST', '/api/events/nobody/finalize', 404],
      ['GET', '/api/events/%E0%A4%A', 400],
      ['GET', '/api/events/a%2Fb', 400],
      ['GET', '/api/nothing-here', 404],
      ['PUT', '/api/events', 405],
    ];
    for (const [method, urlPath, status] of cases) {
      const answer = await service.request(method, urlPath, { token });
      assert.equal(answer.status, status, `${method} ${urlPath}`);
      assert.equal(typeof answer.data.error, 'string');
    }
  });

  test('lets only the program\'s own pages read its answers', async () => {
    const cases = [
      ['velmora://localhost', 'velmora://localhost'],
      ['http://localhost:8080', null],
      ['null', null],
      [undefined, null],
    ];
    for (const [origin, allowed] of cases) {
      const headers = origin ? { Origin: origin } : {};
      const preflight = await service.request('OPTIONS', '/api/events', {
        headers: { ...headers, 'Access-Control-Request-Method': 'PATCH' },
      });
      assert.equal(preflight.status, 204);
      assert.equal(preflight.headers.get('access-control-allow-origin'), allowed, `preflight from ${origin}`);
      assert.match(preflight.headers.get('access-control-allow-headers'), /Authorization/);
      assert.match(preflight.headers.get('access-control-allow-methods'), /PATCH/);
      const answer = await service.request('GET', '/api/events', { token, headers });
      assert.equal(answer.headers.get('access-control-allow-origin'), allowed, `answer to ${origin}`);
      const tus = await service.request('OPTIONS', '/api/tus', { headers });
      assert.equal(tus.headers.get('access-control-allow-origin'), allowed, `tus answer to ${origin}`);
    }
  });

  test('refuses requests addressed to any other host name', async () => {
    const { port } = service;
    const hostAnswer = (host) =>
      new Promise((resolve, reject) => {
        const req = http.request({ host: '127.0.0.1', port, path: '/api/app-version', headers: { Host: host } }, (res) => {
          res.resume();
          res.on('end', () => resolve(res.statusCode));
        });
        req.on('error', reject);
        req.end();
      });
    for (const host of [`localhost:${port}`, 'evil.example', `evil.example:${port}`, '127.0.0.1', `127.0.0.1:${port + 1}`]) {
      assert.equal(await hostAnswer(host), 421, host);
    }
    assert.equal(await hostAnswer(`127.0.0.1:${port}`), 200);
  });

  test('device information is kept as sent', async () => {
    const info = { hostname: '', platform: 'linux', tz: 'Europe/Berlin', appVersion: '2.0.0' };
    assert.equal((await service.request('POST', '/api/device-info', { token, json: info })).status, 200);
    assert.deepEqual((await service.request('GET', '/__test/device-info')).data, { deviceInfo: info });
    assert.equal((await service.request('POST', '/api/device-info', { token, json: { tz: 5 } })).status, 400);
  });
});

describe('data folder settings', () => {
  let service;
  let token;
  const png = Buffer.from('89504e470d0a1a0a', 'hex');
  before(async () => {
    service = await startService({
      seedFiles: {
        'ads.json': JSON.stringify([{ imageUrl: '/ads/banner.png', link: 'https://example.com' }]),
        'ads/banner.png': png,
        'contact.json': JSON.stringify({ email: 'help@studio.test', note: 'Mon–Fri' }),
        'app-version.json': JSON.stringify({ version: '2.1.0', url: 'https://example.com/dl', notes: 'Faster' }),
        'secret.png': png,
      },
    });
    token = await service.signIn();
  });
  after(() => service.stop());

  test('advertisements, contact details and the update check come from the data folder', async () => {
    assert.deepEqual((await service.request('GET', '/api/ads/random', { token })).data, {
      ad: { imageUrl: '/ads/banner.png', link: 'https://example.com' },
    });
    const image = await service.request('GET', '/ads/banner.png');
    assert.equal(image.headers.get('content-type'), 'image/png');
    assert.deepEqual(image.bytes, png);
    assert.deepEqual((await service.request('GET', '/api/contact', { token })).data, { email: 'help@studio.test', note: 'Mon–Fri' });
    assert.equal((await service.request('GET', '/api/app-version')).data.version, '2.1.0');
  });

  test('advertisement images are served from their folder only', async () => {
    for (const urlPath of ['/ads/..%2Fsecret.png', '/ads/%2e%2e', '/ads/.hidden.png', '/ads/none.png', '/ads/x.json']) {
      const answer = await service.request('GET', urlPath);
      assert.ok(answer.status === 400 || answer.status === 404, `${urlPath} → ${answer.status}`);
      assert.notDeepEqual(answer.bytes, png);
    }
  });
});

describe('test hooks', () => {
  test('are not served unless enabled', async () => {
    const service = await startService({ testHooks: false });
    try {
      for (const [method, urlPath] of [['POST', '/__test/reset'], ['GET', '/__test/uploads'], ['POST', '/__test/account']]) {
        const options = method === 'GET' ? {} : { json: { active: false } };
        assert.equal((await service.request(method, urlPath, options)).status, 404);
      }
      assert.equal((await service.request('POST', '/api/auth/login', {
        json: { email: account.email, password: account.password },
      })).status, 200);
    } finally {
      await service.stop();
    }
  });

  test('make the next requests of a kind fail, then let them through', async () => {
    const service = await startService();
    try {
      const token = await service.signIn();
      await service.request('POST', '/__test/fail', {
        json: { kind: 'events', count: 2, status: 500, body: '<html>down</html>' },
      });
      await service.request('POST', '/__test/fail', { json: { kind: 'me', status: 503, error: 'Maintenance' } });
      for (let i = 0; i < 2; i += 1) {
        const failed = await service.request('GET', '/api/events', { token });
        assert.equal(failed.status, 500);
        assert.equal(failed.bytes.toString(), '<html>down</html>');
      }
      assert.equal((await service.request('GET', '/api/events', { token })).status, 200);
      assert.deepEqual((await service.request('GET', '/api/auth/me', { token })).data, { error: 'Maintenance' });

      await service.request('POST', '/__test/fail', { json: { kind: 'login', status: 0 } });
      await assert.rejects(service.request('POST', '/api/auth/login', { json: {} }));
      for (const bad of [{}, { kind: 'x', count: 0 }, { kind: 'x', status: 200 }]) {
        assert.equal((await service.request('POST', '/__test/fail', { json: bad })).status, 400);
      }
    } finally {
      await service.stop();
    }
  });

  test('hold the next request of a kind until released, which then goes on as any other', async () => {
    const service = await startService();
    try {
      const token = await service.signIn();
      assert.equal((await service.createEvent(token, 'held')).status, 201);
      await service.request('POST', '/__test/hold', { json: { kind: 'finalize' } });
      await service.request('POST', '/__test/fail', { json: { kind: 'event', status: 502, error: 'Bad gateway' } });
      let settled = false;
      const finalize = service.request('POST', '/api/events/held/finalize', { token }).finally(() => {
        settled = true;
      });
      const heldNow = async () => (await service.request('GET', '/__test/hold')).data.held;
      while (!settled && (await heldNow()).length === 0) await new Promise((r) => setTimeout(r, 10));
      assert.deepEqual(await heldNow(), [{ kind: 'finalize', method: 'POST', path: '/api/events/held/finalize' }]);

      // Other requests pass while it waits; only the next one of its kind was held.
      assert.equal((await service.request('GET', '/api/events/held', { token })).status, 502);
      assert.equal((await service.request('GET', '/api/events/held', { token })).data.event.uploadStatus, 'pending');
      assert.equal(settled, false);

      await service.request('DELETE', '/__test/hold');
      assert.equal((await finalize).status, 200);
      assert.deepEqual(await heldNow(), []);
      assert.equal((await service.request('POST', '/api/events/held/finalize', { token })).status, 200, 'one request per hold');
      assert.equal((await service.request('POST', '/__test/hold', { json: {} })).status, 400);
    } finally {
      await service.stop();
    }
  });

  test('the request log names a request whose connection was dropped, with status 0', async () => {
    const service = await startService();
    try {
      const token = await service.signIn();
      assert.equal((await service.createEvent(token, 'dropped-patch')).status, 201);
      await service.request('DELETE', '/__test/requests');
      await service.request('POST', '/__test/fail', { json: { kind: 'tus-patch', status: 0 } });
      const metadata = { event: 'dropped-patch', relpath: 'A/IMG_1_view.webp', filetype: 'image/webp' };
      await assert.rejects(service.tusUpload(token, metadata, Buffer.from('webp bytes')));

      const [pending] = (await service.request('GET', '/__test/tus-uploads')).data.uploads;
      const { requests } = (await service.request('GET', '/__test/requests')).data;
      assert.deepEqual(
        requests.filter((r) => r.path.startsWith('/api/tus')).map((r) => [r.method, r.path, r.status, r.uploadOffset]),
        [
          ['POST', '/api/tus', 201, null],
          ['PATCH', `/api/tus/${pending.id}`, 0, '0'],
        ],
      );
    } finally {
      await service.stop();
    }
  });
});
