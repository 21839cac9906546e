import { generatePassword, passwordAlphabet } from './password.js';

afterEach(() => {
  vi.restoreAllMocks();
});

describe('generatePassword', () => {
  test('the alphabet has 31 characters without i, l, o, 0 and 1', () => {
    expect(passwordAlphabet).toHaveLength(31);
    expect(new Set(passwordAlphabet).size).toBe(31);
    expect(passwordAlphabet).not.toMatch(/[ilo01]/);
  });

  test.each([[undefined, 6], [1, 1], [12, 12], [0, 0]])(
    'generatePassword(%j) has %i characters, all from the alphabet',
    (length, expected) => {
      for (let round = 0; round < 50; round += 1) {
        const password = generatePassword(length);
        expect(password).toHaveLength(expected);
        expect(password).toMatch(/^[abcdefghjkmnpqrstuvwxyz23456789]*$/);
      }
    },
  );

  test('draws from the cryptographic source, never Math.random', () => {
    vi.spyOn(Math, 'random').mockImplementation(() => {
      throw new Error('Math.random used');
    });
    const source = vi.spyOn(globalThis.crypto, 'getRandomValues');
    expect(generatePassword()).toHaveLength(6);
    expect(source).toHaveBeenCalled();
  });

  test('every character is equally likely: bytes past the last full round are drawn again', () => {
    // Feed every byte value once; 248..255 would favour the first eight characters.
    let next = 0;
    vi.spyOn(globalThis.crypto, 'getRandomValues').mockImplementation((array) => {
      for (let i = 0; i < array.length; i += 1) {
        array[i] = next % 256;
        next += 1;
      }
      return array;
    });
    // Two rounds of all byte values: 2 × 248 usable bytes.
    const password = generatePassword(496);
    const counts = new Map();
    for (const char of password) counts.set(char, (counts.get(char) ?? 0) + 1);
    expect(counts.size).toBe(31);
    expect(new Set(counts.values())).toEqual(new Set([16]));
  });
});
