// Host commands reject with plain texts, remote requests with Error objects.
export function failureText(failure) {
  if (typeof failure === 'string') return failure;
  if (failure && typeof failure.message === 'string') return failure.message;
  return '';
}
