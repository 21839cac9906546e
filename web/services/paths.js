// Folder paths as the page handles them. "/" is the only separator on this platform; "\" is
// an ordinary character of a name.

// Joins a folder and a "/"-separated relative path.
export function joinPath(folder, relativePath) {
  return `${String(folder).replace(/\/+$/, '')}/${relativePath}`;
}

// One spelling per folder: repeated separators and "." segments fold away, and so does a
// trailing separator. ".." stays: through a link it need not lead to the parent written.
export function normalFolder(folder) {
  const text = String(folder);
  const rooted = text.startsWith('/');
  const segments = text.split('/').filter((segment) => segment !== '' && segment !== '.');
  const joined = segments.join('/');
  if (rooted) return `/${joined}`;
  return joined === '' ? text : joined;
}
