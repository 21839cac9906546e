import { joinPath } from './paths.js';

describe('joinPath', () => {
  test.each([
    ['C:\\Photos\\Wedding\\', '__brindle_temp/A/IMG_1_thumb.webp', 'C:\\Photos\\Wedding\\__brindle_temp\\A\\IMG_1_thumb.webp'],
    ['/home/u/shoot//', 'a/b.webp', '/home/u/shoot/a/b.webp'],
    ['/home/u/shoot', 'a/b.webp', '/home/u/shoot/a/b.webp'],
    // One backslash anywhere makes every separator of the relative part a backslash.
    ['/mnt/share\\Wedding', 'a/b/c.webp', '/mnt/share\\Wedding\\a\\b\\c.webp'],
    ['D:/mixed\\folder/', 'x/y.json', 'D:/mixed\\folder\\x\\y.json'],
    // A mixed run of separators at the end goes as a whole.
    ['C:\\Photos/\\/', 'f.webp', 'C:\\Photos\\f.webp'],
    ['/', 'a.webp', '/a.webp'],
  ])('joinPath(%j, %j) is %j', (folder, relative, expected) => {
    expect(joinPath(folder, relative)).toBe(expected);
  });
});
