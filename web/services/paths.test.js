import { joinPath, normalFolder } from './paths.js';

describe('joinPath', () => {
  test.each([
    ['/home/u/shoot', '__brindle_temp/A/IMG_1_thumb.webp', '/home/u/shoot/__brindle_temp/A/IMG_1_thumb.webp'],
    ['/home/u/shoot//', 'a/b.webp', '/home/u/shoot/a/b.webp'],
    ['/', 'a.webp', '/a.webp'],
    // "\" is an ordinary name character here: it neither chooses the separator nor ends a folder.
    ['/home/u/Smith\\Jones wedding', '__brindle_temp/A/IMG_1_thumb.webp',
      '/home/u/Smith\\Jones wedding/__brindle_temp/A/IMG_1_thumb.webp'],
    ['/home/u/trailing\\', 'a/b.webp', '/home/u/trailing\\/a/b.webp'],
    ['/home/u/mixed\\/', 'x/y.json', '/home/u/mixed\\/x/y.json'],
    ['/home/u/shoot', 'odd\\name/c.webp', '/home/u/shoot/odd\\name/c.webp'],
  ])('joinPath(%j, %j) is %j', (folder, relative, expected) => {
    expect(joinPath(folder, relative)).toBe(expected);
  });
});

describe('normalFolder', () => {
  test.each([
    ['/home/u/ann', '/home/u/ann'],
    ['/home/u/ann/', '/home/u/ann'],
    ['/home/u//ann///', '/home/u/ann'],
    ['//home/./u/ann/.', '/home/u/ann'],
    ['/', '/'],
    ['///', '/'],
    // Names stay as they are: "\" is part of a name, ".." may cross a link.
    ['/home/u/Smith\\Jones\\', '/home/u/Smith\\Jones\\'],
    ['/home/u/x/../ann', '/home/u/x/../ann'],
  ])('normalFolder(%j) is %j', (folder, expected) => {
    expect(normalFolder(folder)).toBe(expected);
  });
});
