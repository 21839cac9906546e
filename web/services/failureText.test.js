import { describe, expect, it } from 'vitest';
import { flowText, messageOr, messageOrPlain, plainString } from './failureText.js';

const hostText = 'write /r.csv: Permission denied (os error 13)';

// One row per failure: what each form makes of it.
describe.each([
  // failure,                                  plainString,        messageOr(…, 'fb'), messageOrPlain,     flowText
  [hostText, hostText, hostText, hostText, hostText],
  [new Error('x'), 'Error: x', 'x', 'x', 'x'],
  [new TypeError('x is undefined'), 'TypeError: x is undefined', 'x is undefined', 'x is undefined', 'x is undefined'],
  [new Error(''), 'Error', 'fb', 'Error', '{}'],
  [Object.assign(new Error(''), { code: 7 }), 'Error', 'fb', 'Error', '{"code":7}'],
  [{ status: 500 }, '[object Object]', 'fb', '[object Object]', '{"status":500}'],
  [{ message: '', x: 1 }, '[object Object]', 'fb', '[object Object]', '{"message":"","x":1}'],
  ['', '', 'fb', '', ''],
  [null, 'null', 'fb', 'null', 'null'],
  [undefined, 'undefined', 'fb', 'undefined', 'undefined'],
])('failure %o', (failure, plain, orFallback, orPlain, flow) => {
  it('plain string form', () => expect(plainString(failure)).toBe(plain));
  it('message or a fallback', () => expect(messageOr(failure, 'fb')).toBe(orFallback));
  it('message or the plain string form', () => expect(messageOrPlain(failure)).toBe(orPlain));
  it('flow text', () => expect(flowText(failure)).toBe(flow));
});
