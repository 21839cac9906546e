import { authHeaders, setBaseUrl, setToken } from './api.js';
import { readSessionFlag, restoreSession, signIn, signOut, writeSessionFlag } from './session.js';
import { installShellStub, removeShellStub } from './test-support/shellStub.js';

const base = 'https://photos.example.com';
const photographer = { studioName: 'Studio', slug: 'studio', maxEvents: 5, maxPhotosPerEvent: 900 };

// A credential store in memory, answered the way the host answers.
function keychain({ stored = null, failGet = false, failSet = false, failDelete = false } = {}) {
  const state = { secret: stored };
  const shell = installShellStub({
    keychain_get: () => {
      if (failGet) throw "Couldn't access platform secure storage: no session bus";
      return state.secret;
    },
    keychain_set: ({ secret }) => {
      if (failSet) throw 'Platform secure storage failure: locked';
      state.secret = secret;
      return null;
    },
    keychain_delete: () => {
      if (failDelete) throw 'Platform secure storage failure: locked';
      state.secret = null;
      return null;
    },
  });
  return { state, shell };
}

const json = (status, body) => new Response(JSON.stringify(body), { status });

beforeEach(() => {
  localStorage.clear();
  setBaseUrl(base);
  setToken(null);
});

afterEach(() => {
  removeShellStub();
  vi.unstubAllGlobals();
});

describe('restoreSession', () => {
  test('no stored token: signed out, and a stale flag stays', async () => {
    const { shell } = keychain({ stored: null });
    writeSessionFlag(true);
    const fetchStub = vi.fn();
    vi.stubGlobal('fetch', fetchStub);
    await expect(restoreSession()).resolves.toBeNull();
    expect(readSessionFlag()).toBe(true);
    expect(fetchStub).not.toHaveBeenCalled();
    expect(shell.invoke).not.toHaveBeenCalledWith('keychain_delete', expect.anything());
  });

  test('an unreadable credential store counts as no token and clears nothing', async () => {
    const { shell } = keychain({ stored: 'tok', failGet: true });
    writeSessionFlag(true);
    await expect(restoreSession()).resolves.toBeNull();
    expect(readSessionFlag()).toBe(true);
    expect(shell.invoke).toHaveBeenCalledTimes(1);
  });

  test('a stored token without the flag is deleted without asking the service', async () => {
    const { state } = keychain({ stored: 'left-over' });
    const fetchStub = vi.fn();
    vi.stubGlobal('fetch', fetchStub);
    await expect(restoreSession()).resolves.toBeNull();
    expect(state.secret).toBeNull();
    expect(fetchStub).not.toHaveBeenCalled();
    expect(authHeaders()).toEqual({});
  });

  test('token and flag with a good session check: signed in with that token', async () => {
    keychain({ stored: 'good' });
    writeSessionFlag(true);
    const fetchStub = vi.fn(async () => json(200, { photographer, eventCount: 2 }));
    vi.stubGlobal('fetch', fetchStub);
    await expect(restoreSession()).resolves.toEqual(photographer);
    expect(fetchStub).toHaveBeenCalledWith(`${base}/api/auth/me`, {
      method: 'GET',
      headers: { Authorization: 'Bearer good' },
    });
    expect(authHeaders()).toEqual({ Authorization: 'Bearer good' });
  });

  test.each([
    ['a refused token', async () => json(401, { error: 'Session expired' })],
    ['a server error', async () => new Response('<h1>down</h1>', { status: 502 })],
    ['no network', async () => { throw new TypeError('Load failed'); }],
  ])('a failed session check (%s) signs out and deletes the stored token', async (_, fetchImpl) => {
    const { state } = keychain({ stored: 'expired' });
    writeSessionFlag(true);
    vi.stubGlobal('fetch', vi.fn(fetchImpl));
    await expect(restoreSession()).resolves.toBeNull();
    expect(state.secret).toBeNull();
    expect(readSessionFlag()).toBe(false);
    expect(authHeaders()).toEqual({});
  });

  test('never rejects, even when deleting the token fails after a failed check', async () => {
    keychain({ stored: 'x', failDelete: true });
    writeSessionFlag(true);
    vi.stubGlobal('fetch', vi.fn(async () => json(401, {})));
    await expect(restoreSession()).resolves.toBeNull();
    expect(readSessionFlag()).toBe(false);
  });
});

describe('signIn and signOut', () => {
  test('a sign-in keeps the token in the store under "jwt" and sets the flag', async () => {
    const { shell, state } = keychain();
    vi.stubGlobal('fetch', vi.fn(async () => json(200, { token: 'fresh', photographer })));
    await expect(signIn('me@example.com', ' pw ')).resolves.toEqual(photographer);
    expect(shell.invoke).toHaveBeenCalledWith('keychain_set', { account: 'jwt', secret: 'fresh' });
    expect(state.secret).toBe('fresh');
    expect(localStorage.getItem('brn.session.active')).toBe('1');
    expect(authHeaders()).toEqual({ Authorization: 'Bearer fresh' });
  });

  test('a store that cannot keep the token does not fail the sign-in', async () => {
    keychain({ failSet: true });
    vi.stubGlobal('fetch', vi.fn(async () => json(200, { token: 'fresh', photographer })));
    await expect(signIn('me@example.com', 'pw')).resolves.toEqual(photographer);
    expect(readSessionFlag()).toBe(true);
  });

  test('a refused sign-in rejects with the service text and stores nothing', async () => {
    const { shell } = keychain();
    vi.stubGlobal('fetch', vi.fn(async () => json(403, { error: 'This account is inactive.' })));
    await expect(signIn('me@example.com', 'pw')).rejects.toThrow('This account is inactive.');
    expect(shell.invoke).not.toHaveBeenCalled();
    expect(readSessionFlag()).toBe(false);
  });

  test('after signOut no token is held and the next sign-in goes without "Authorization"', async () => {
    keychain({ stored: 'old', failDelete: true });
    setToken('old');
    writeSessionFlag(true);
    await expect(signOut()).resolves.toBeUndefined();
    expect(readSessionFlag()).toBe(false);
    expect(authHeaders()).toEqual({});

    const fetchStub = vi.fn(async () => json(200, { token: 'new', photographer }));
    vi.stubGlobal('fetch', fetchStub);
    await signIn('me@example.com', 'pw');
    expect(fetchStub.mock.calls[0][1].headers).toEqual({ 'Content-Type': 'application/json' });
  });

  test('web storage that refuses access reads as no flag and is ignored when written', () => {
    const getItem = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(readSessionFlag()).toBe(false);
    expect(() => writeSessionFlag(true)).not.toThrow();
    getItem.mockRestore();
    setItem.mockRestore();
  });
});
