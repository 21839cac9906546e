// The session: the token in the credential store under "jwt", a flag in web storage.
import { api, setToken } from './api.js';
import { keychainDelete, keychainGet, keychainSet } from './native.js';

export const tokenAccount = 'jwt';
const sessionFlagKey = 'brn.session.active';

export function readSessionFlag() {
  try {
    return window.localStorage.getItem(sessionFlagKey) === '1';
  } catch {
    return false;
  }
}

export function writeSessionFlag(on) {
  try {
    if (on) window.localStorage.setItem(sessionFlagKey, '1');
    else window.localStorage.removeItem(sessionFlagKey);
  } catch {
    // Ignored: a missing flag only costs the next start its session.
  }
}

export async function signOut() {
  try {
    await keychainDelete(tokenAccount);
  } catch {
    // The flag goes anyway, so the next start discards the left-over token.
  }
  writeSessionFlag(false);
  setToken(null);
}

// Resolves with the restored photographer or null; never rejects.
export async function restoreSession() {
  let token = null;
  try {
    token = await keychainGet(tokenAccount);
  } catch {
    return null;
  }
  if (!token) return null;

  // A token without the flag outlived its web storage (or the flag was never written).
  if (!readSessionFlag()) {
    await signOut();
    return null;
  }

  setToken(token);
  try {
    const me = await api.me();
    return me?.photographer ?? null;
  } catch {
    await signOut();
    return null;
  }
}

export async function signIn(email, password) {
  const answer = await api.login(email, password);
  try {
    await keychainSet(tokenAccount, answer.token);
  } catch {
    // The session then lasts for this run only.
  }
  writeSessionFlag(true);
  return answer.photographer;
}
