// Matches "/api/events/:slug/report.:ext"-style paths; each parameter is one decoded segment.
import { HttpError } from './store.mjs';

function compile(pattern) {
  const names = [];
  const source = pattern
    .split(/(:[a-zA-Z]+)/)
    .map((part) => {
      if (part.startsWith(':')) {
        names.push(part.slice(1));
        return '([^/]+)';
      }
      return part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    })
    .join('');
  return { regex: new RegExp(`^${source}$`), names };
}

function decodeSegment(text) {
  let value;
  try {
    value = decodeURIComponent(text);
  } catch {
    throw new HttpError(400, 'The request path is not valid.');
  }
  if (value.includes('/') || value.includes('\\') || value.includes('\0')) {
    throw new HttpError(400, 'The request path is not valid.');
  }
  return value;
}

export function createRouter(routes) {
  const compiled = routes.map((route) => ({ ...route, ...compile(route.path) }));
  return function match(method, pathname) {
    let pathMatched = false;
    for (const route of compiled) {
      const found = route.regex.exec(pathname);
      if (!found) continue;
      pathMatched = true;
      if (route.method !== method) continue;
      const params = {};
      route.names.forEach((name, i) => {
        params[name] = decodeSegment(found[i + 1]);
      });
      return { route, params };
    }
    return pathMatched ? { methodNotAllowed: true } : null;
  };
}
