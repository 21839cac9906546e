// Joins a folder and a "/"-separated relative path with the folder's own separator:
// a folder holding any "\" is treated as a Windows-style path.
export function joinPath(folder, relativePath) {
  const base = String(folder);
  const separator = base.includes('\\') ? '\\' : '/';
  const relative = String(relativePath).replaceAll('/', separator);
  return base.replace(/[\\/]+$/, '') + separator + relative;
}
