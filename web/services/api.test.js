import {
  api,
  apiRequest,
  authHeaders,
  fallbackBaseUrl,
  getBaseUrl,
  publicBaseUrl,
  setBaseUrl,
  setToken,
  tusEndpoint,
} from './api.js';

const base = 'https://photos.example.com';

function answer(status, body, contentType = 'application/json') {
  return vi.fn(async () => new Response(body, { status, headers: { 'Content-Type': contentType } }));
}

beforeEach(() => {
  setBaseUrl(base);
  setToken(null);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('configuration', () => {
  test.each([
    ['https://photos.example.com//', 'https://photos.example.com'],
    ['http://127.0.0.1:3000/', 'http://127.0.0.1:3000'],
    ['', fallbackBaseUrl],
    [null, fallbackBaseUrl],
    [undefined, fallbackBaseUrl],
  ])('setBaseUrl(%j) holds and stores %j', (given, held) => {
    setBaseUrl(given);
    expect(getBaseUrl()).toBe(held);
    expect(localStorage.getItem('brn.apiBaseUrl')).toBe(held);
    expect(tusEndpoint()).toBe(`${held}/api/tus`);
  });

  test('the fallback is the loopback service; the public URL is an http(s) origin', () => {
    expect(fallbackBaseUrl).toBe('http://127.0.0.1:3000');
    expect(publicBaseUrl).toMatch(/^https?:\/\/[^/]+$/);
  });

  test.each([
    ['a stored URL', 'https://stored.example.com', 'https://stored.example.com'],
    ['an empty stored value', '', fallbackBaseUrl],
    ['nothing stored', null, fallbackBaseUrl],
  ])('at page load the base URL comes from %s', async (_, stored, expected) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem('brn.apiBaseUrl', stored);
    vi.resetModules();
    const fresh = await import('./api.js');
    expect(fresh.getBaseUrl()).toBe(expected);
    expect(fresh.apiConfig.token).toBeNull();
  });

  test('authHeaders follow the token held; an empty token holds none', () => {
    expect(authHeaders()).toEqual({});
    setToken('abc');
    expect(authHeaders()).toEqual({ Authorization: 'Bearer abc' });
    setToken('');
    expect(authHeaders()).toEqual({});
  });
});

describe('apiRequest', () => {
  test.each([
    ['a JSON error text', answer(401, '{"error":"Invalid email or password."}'), 'Invalid email or password.'],
    ['an HTML 500 page', answer(500, '<html><body>Oops</body></html>', 'text/html'), 'Request failed (500)'],
    ['an empty error text', answer(400, '{"error":""}'), 'Request failed (400)'],
    ['an error that is not text', answer(422, '{"error":{"code":1}}'), 'Request failed (422)'],
    ['an empty body', answer(404, ''), 'Request failed (404)'],
    ['a JSON null body', answer(503, 'null'), 'Request failed (503)'],
  ])('a refused request with %s rejects with its message', async (_, fetchStub, message) => {
    vi.stubGlobal('fetch', fetchStub);
    const failure = await apiRequest('GET', '/api/events').catch((error) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(failure.message).toBe(message);
  });

  test.each([
    ['204 without body', answer(204, null), {}],
    ['200 with a body that is not JSON', answer(200, 'hello', 'text/plain'), {}],
    ['200 with JSON', answer(200, '{"events":[]}'), { events: [] }],
  ])('%s resolves with %j', async (_, fetchStub, expected) => {
    vi.stubGlobal('fetch', fetchStub);
    await expect(apiRequest('POST', '/api/events/x/finalize')).resolves.toEqual(expected);
  });

  test('a request that cannot be sent rejects with the network error itself', async () => {
    const networkError = new TypeError('Load failed');
    vi.stubGlobal('fetch', vi.fn(async () => { throw networkError; }));
    await expect(apiRequest('GET', '/api/auth/me')).rejects.toBe(networkError);
  });

  test('sends JSON and "Content-Type" only with a body, "Authorization" only with a token', async () => {
    const fetchStub = answer(200, '{}');
    vi.stubGlobal('fetch', fetchStub);
    await apiRequest('POST', '/api/events/x/reopen');
    setToken('t0k');
    await apiRequest('PATCH', '/api/events/x', { title: 'New' });

    expect(fetchStub.mock.calls[0]).toEqual([`${base}/api/events/x/reopen`, { method: 'POST', headers: {} }]);
    expect(fetchStub.mock.calls[1]).toEqual([
      `${base}/api/events/x`,
      {
        method: 'PATCH',
        headers: { 'Content-Type': 'application/json', Authorization: 'Bearer t0k' },
        body: '{"title":"New"}',
      },
    ]);
  });

  test('takes base URL and token when it starts, so a later sign-out does not touch it', async () => {
    let release;
    const fetchStub = vi.fn(
      (url, init) =>
        new Promise((resolve) => {
          release = () => resolve(new Response(JSON.stringify({ url, auth: init.headers.Authorization ?? null })));
        }),
    );
    vi.stubGlobal('fetch', fetchStub);
    setToken('first');
    const pending = apiRequest('GET', '/api/events');
    setToken(null);
    setBaseUrl('https://other.example.com');
    release();
    await expect(pending).resolves.toEqual({ url: `${base}/api/events`, auth: 'Bearer first' });
  });
});

describe('api endpoints', () => {
  const slug = 'a b/c';
  const encoded = 'a%20b%2Fc';

  test.each([
    ['getEvent', () => api.getEvent(slug), 'GET', `/api/events/${encoded}`],
    ['updateEvent', () => api.updateEvent(slug, { coverImage: 'cover.webp' }), 'PATCH', `/api/events/${encoded}`],
    ['deleteEvent', () => api.deleteEvent(slug), 'DELETE', `/api/events/${encoded}`],
    ['finalize', () => api.finalize(slug), 'POST', `/api/events/${encoded}/finalize`],
    ['reopen', () => api.reopen(slug), 'POST', `/api/events/${encoded}/reopen`],
    ['convertToSharing', () => api.convertToSharing(slug), 'POST', `/api/events/${encoded}/convert-sharing`],
    ['convertToSelection', () => api.convertToSelection(slug), 'POST', `/api/events/${encoded}/convert-selection`],
    ['me', () => api.me(), 'GET', '/api/auth/me'],
    ['listEvents', () => api.listEvents(), 'GET', '/api/events'],
    ['createEvent', () => api.createEvent({ title: 't' }), 'POST', '/api/events'],
    ['deviceInfo', () => api.deviceInfo({ hostname: '' }), 'POST', '/api/device-info'],
    ['contact', () => api.contact(), 'GET', '/api/contact'],
    ['publicContact', () => api.publicContact(), 'GET', '/api/public/contact'],
    ['appVersion', () => api.appVersion(), 'GET', '/api/app-version'],
  ])('%s sends %s to its path, slugs percent-encoded', async (_, call, method, path) => {
    const fetchStub = answer(200, '{}');
    vi.stubGlobal('fetch', fetchStub);
    await call();
    const [url, init] = fetchStub.mock.calls[0];
    expect(url).toBe(base + path);
    expect(init.method).toBe(method);
  });

  test.each([
    ['getEvent', (bad) => api.getEvent(bad)],
    ['updateEvent', (bad) => api.updateEvent(bad, { title: 't' })],
    ['deleteEvent', (bad) => api.deleteEvent(bad)],
    ['finalize', (bad) => api.finalize(bad)],
    ['reopen', (bad) => api.reopen(bad)],
    ['convertToSharing', (bad) => api.convertToSharing(bad)],
    ['convertToSelection', (bad) => api.convertToSelection(bad)],
  ])('%s rejects, and sends nothing, for a slug with a lone surrogate', async (_, call) => {
    const fetchStub = answer(200, '{}');
    vi.stubGlobal('fetch', fetchStub);
    let returned;
    expect(() => {
      returned = call('wedding-\ud800');
    }).not.toThrow();
    await expect(returned).rejects.toThrow(URIError);
    expect(fetchStub).not.toHaveBeenCalled();
  });

  test('the URL builders encode slugs the same way', () => {
    expect(api.tileUrl(slug)).toBe(`${base}/api/events/${encoded}/tile`);
    expect(api.reportUrl(slug, 'pdf')).toBe(`${base}/api/events/${encoded}/report.pdf`);
    expect(api.reportUrl("it's~(ok)!*", 'csv')).toBe(`${base}/api/events/it's~(ok)!*/report.csv`);
  });

  test.each([
    ['HTTPS://cdn.example.com/ad.png', 'HTTPS://cdn.example.com/ad.png'],
    ['http://127.0.0.1:3000/ads/a.png', 'http://127.0.0.1:3000/ads/a.png'],
    ['/ads/banner.png', `${base}/ads/banner.png`],
    ['ads/banner.png', `${base}ads/banner.png`],
  ])('absolute(%j) is %j', (url, expected) => {
    expect(api.absolute(url)).toBe(expected);
  });

  test('login holds the answered token at once; adRandom answers the ad member', async () => {
    vi.stubGlobal('fetch', answer(200, '{"token":"new-token","photographer":{"slug":"s"}}'));
    const login = await api.login('a@b.c', 'pw');
    expect(login.photographer).toEqual({ slug: 's' });
    expect(authHeaders()).toEqual({ Authorization: 'Bearer new-token' });

    vi.stubGlobal('fetch', answer(200, '{"ad":{"imageUrl":"/ads/x.png"}}'));
    await expect(api.adRandom()).resolves.toEqual({ imageUrl: '/ads/x.png' });
    vi.stubGlobal('fetch', answer(200, '{}'));
    await expect(api.adRandom()).resolves.toBeUndefined();
  });
});
