// Any difference between the named and the running version counts: the service decides
// what the photographer should run, older versions included.
export function updateFrom(answer, current) {
  const version = answer?.version ? String(answer.version) : '';
  if (!version || version === current || !answer?.url) return null;
  return { ...answer, current };
}
