import { slugify } from './slug.js';

describe('slugify', () => {
  test.each([
    ['Café Crème', 'cafe-creme'],
    ['--Hello,   World!--', 'hello-world'],
    ['  Anna & Marc Wedding 2024 ', 'anna-marc-wedding-2024'],
    ['!!!', ''],
    ['Свадьба', ''],
    ['婚礼', ''],
    ['ＡＢＣ１２', 'abc12'],
    ['ﬁre', 'fire'],
    ['Ångström Øre', 'angstrom-re'],
    ['', ''],
    [undefined, ''],
    [null, ''],
    [2024, '2024'],
  ])('slugify(%j) is %j', (title, slug) => {
    expect(slugify(title)).toBe(slug);
  });

  test('keeps 60 characters, so a cut right after a separator ends with "-"', () => {
    const title = `${'a'.repeat(59)} second word`;
    expect(slugify(title)).toBe(`${'a'.repeat(59)}-`);
    expect(slugify('b'.repeat(80))).toBe('b'.repeat(60));
  });
});
