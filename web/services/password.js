// Gallery passwords: no i, l, o, 0 or 1, which read alike.
export const passwordAlphabet = 'abcdefghjkmnpqrstuvwxyz23456789';

// Bytes at or above this bound are drawn again, so every character is equally likely.
const unbiasedBound = 256 - (256 % passwordAlphabet.length);

export function generatePassword(length = 6) {
  const wanted = Math.max(0, Math.floor(Number(length)) || 0);
  let password = '';
  const bytes = new Uint8Array(Math.min(Math.max(wanted * 2, 16), 65536));
  while (password.length < wanted) {
    globalThis.crypto.getRandomValues(bytes);
    for (const byte of bytes) {
      if (byte >= unbiasedBound) continue;
      password += passwordAlphabet[byte % passwordAlphabet.length];
      if (password.length === wanted) break;
    }
  }
  return password;
}
