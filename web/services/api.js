// The remote service's client: one module-level configuration, one request rule and
// one method per endpoint.

export const fallbackBaseUrl = 'http://127.0.0.1:3000';

// Set at build time (VELMORA_PUBLIC_BASE_URL); the loopback service when not defined.
export const publicBaseUrl =
  typeof __PUBLIC_BASE_URL__ === 'string' && __PUBLIC_BASE_URL__ !== ''
    ? __PUBLIC_BASE_URL__
    : fallbackBaseUrl;

const baseUrlKey = 'brn.apiBaseUrl';

function storedBaseUrl() {
  try {
    return window.localStorage.getItem(baseUrlKey) || fallbackBaseUrl;
  } catch {
    return fallbackBaseUrl;
  }
}

export const apiConfig = { baseUrl: storedBaseUrl(), token: null };

export function getBaseUrl() {
  return apiConfig.baseUrl;
}

export function setBaseUrl(url) {
  const trimmed = (url ? String(url) : '').replace(/\/+$/, '');
  apiConfig.baseUrl = trimmed || fallbackBaseUrl;
  try {
    window.localStorage.setItem(baseUrlKey, apiConfig.baseUrl);
  } catch {
    // Web storage unavailable: the URL holds for this page only.
  }
}

export function setToken(token) {
  apiConfig.token = token ? String(token) : null;
}

export function tusEndpoint() {
  return `${apiConfig.baseUrl}/api/tus`;
}

export function authHeaders() {
  return apiConfig.token ? { Authorization: `Bearer ${apiConfig.token}` } : {};
}

function parseBody(text) {
  if (!text) return {};
  try {
    const value = JSON.parse(text);
    return value ?? {};
  } catch {
    return {};
  }
}

export async function apiRequest(method, path, body) {
  // Base URL and token are taken now: a sign-out does not touch requests under way.
  const url = apiConfig.baseUrl + path;
  const headers = {};
  const init = { method, headers };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  Object.assign(headers, authHeaders());

  const response = await fetch(url, init);
  let text = '';
  try {
    text = await response.text();
  } catch {
    text = '';
  }
  const data = parseBody(text);

  if (response.status < 200 || response.status > 299) {
    const reason = typeof data.error === 'string' && data.error !== '' ? data.error : null;
    throw new Error(reason ?? `Request failed (${response.status})`);
  }
  return data;
}

const eventPath = (slug) => `/api/events/${encodeURIComponent(String(slug))}`;

export const api = {
  async login(email, password) {
    const answer = await apiRequest('POST', '/api/auth/login', { email, password });
    setToken(answer.token);
    return answer;
  },
  me: () => apiRequest('GET', '/api/auth/me'),
  listEvents: () => apiRequest('GET', '/api/events'),
  createEvent: (body) => apiRequest('POST', '/api/events', body),
  // Async so that a slug that cannot be encoded (a lone surrogate) rejects like any failure.
  getEvent: async (slug) => apiRequest('GET', eventPath(slug)),
  updateEvent: async (slug, patch) => apiRequest('PATCH', eventPath(slug), patch),
  deleteEvent: async (slug) => apiRequest('DELETE', eventPath(slug)),
  finalize: async (slug) => apiRequest('POST', `${eventPath(slug)}/finalize`),
  reopen: async (slug) => apiRequest('POST', `${eventPath(slug)}/reopen`),
  convertToSharing: async (slug) => apiRequest('POST', `${eventPath(slug)}/convert-sharing`),
  convertToSelection: async (slug) => apiRequest('POST', `${eventPath(slug)}/convert-selection`),
  deviceInfo: (info) => apiRequest('POST', '/api/device-info', info),
  adRandom: async () => (await apiRequest('GET', '/api/ads/random')).ad,
  contact: () => apiRequest('GET', '/api/contact'),
  publicContact: () => apiRequest('GET', '/api/public/contact'),
  appVersion: () => apiRequest('GET', '/api/app-version'),

  tileUrl: (slug) => `${apiConfig.baseUrl}${eventPath(slug)}/tile`,
  reportUrl: (slug, ext) => `${apiConfig.baseUrl}${eventPath(slug)}/report.${ext}`,
  absolute: (url) => {
    const text = url == null ? '' : String(url);
    return /^https?:/i.test(text) ? text : apiConfig.baseUrl + text;
  },
};
