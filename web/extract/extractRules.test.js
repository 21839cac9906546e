import { describe, expect, it } from 'vitest';
import { moveQuestion, previewLine, resultLine } from './extractRules.js';

describe('result and preview lines', () => {
  it.each([
    [{ moved: 3, skipped: 1, errors: 0, dry_run: true, log_path: null }, 'Dry run — nothing moved. 3 would move · 1 skipped · 0 errors'],
    [{ moved: 2, skipped: 0, errors: 1, dry_run: false, log_path: '/shoot/move-log.txt' }, 'Done. 2 moved · 0 skipped · 1 errors · log: /shoot/move-log.txt'],
    [{ moved: 0, skipped: 0, errors: 0, dry_run: false, log_path: '' }, 'Done. 0 moved · 0 skipped · 0 errors'],
  ])('result %#', (result, line) => {
    expect(resultLine(result)).toBe(line);
  });

  it.each([
    [{ plan: [], total_found: 4, missing: [] }, '4 files found on disk'],
    [{ plan: [], total_found: 4, missing: ['a', 'b'] }, '4 files found on disk · 2 not found (will be skipped)'],
  ])('preview %#', (preview, line) => {
    expect(previewLine(preview)).toBe(line);
  });

  it.each([
    [{ total_found: 7 }, 'Move 7 files into per-album deleted/ folders? This cannot be undone automatically.'],
    [null, 'Move 0 files into per-album deleted/ folders? This cannot be undone automatically.'],
  ])('move question %#', (preview, question) => {
    expect(moveQuestion(preview)).toBe(question);
  });
});
