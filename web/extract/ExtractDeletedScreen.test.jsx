import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import * as services from '../services/index.js';
import { resetServiceDoubles } from '../test/serviceDoubles.js';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

import ExtractDeletedScreen from './ExtractDeletedScreen.jsx';

const reportEntries = [
  { album: 'Ceremony', path: 'Ceremony/IMG_1.jpg', filename: 'IMG_1.jpg' },
  { album: 'Party', path: 'Party/IMG_2.jpg', filename: 'IMG_2.jpg' },
];
const twoAlbumPreview = { plan: [{ album: 'Ceremony', count: 1 }, { album: 'Party', count: 1 }], total_found: 2, missing: [] };

const click = async (name) => {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name }));
  });
};

async function chooseFolderAndReport({ folder = '/shoot', report = '/r/report.csv', entries = reportEntries } = {}) {
  services.pickFolder.mockResolvedValueOnce(folder);
  services.pickReportCsv.mockResolvedValueOnce(report);
  services.parseReport.mockResolvedValueOnce(entries);
  await click(/Choose folder/);
  await click(/Choose CSV/);
}

beforeEach(() => {
  resetServiceDoubles(services);
  window.confirm = vi.fn(() => true);
});

describe('ExtractDeletedScreen', () => {
  it('shows the count line and the third panel once both are chosen, and previews with the entries unchanged', async () => {
    render(<ExtractDeletedScreen />);
    expect(screen.queryByText('3 · Preview & move')).toBeNull();
    await chooseFolderAndReport();
    expect(services.pickFolder).toHaveBeenCalledWith('Select the original event folder');
    expect(screen.getByText('2 deleted files listed in report.')).toBeInTheDocument();

    services.previewMove.mockResolvedValueOnce(twoAlbumPreview);
    await click('Preview matches');
    expect(services.previewMove).toHaveBeenCalledWith('/shoot', reportEntries);
    expect(screen.getByText('Ceremony · 1')).toBeInTheDocument();
    expect(screen.getByText('2 files found on disk')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Move 2 files' })).toBeEnabled();
  });

  it('a report without rows still counts as held and offers a move of 0 files', async () => {
    render(<ExtractDeletedScreen />);
    await chooseFolderAndReport({ entries: [] });
    expect(screen.getByText('0 deleted files listed in report.')).toBeInTheDocument();
    services.previewMove.mockResolvedValueOnce({ plan: [], total_found: 0, missing: [] });
    await click('Preview matches');
    services.moveDeleted.mockResolvedValueOnce({ moved: 0, skipped: 0, errors: 0, dry_run: false, log_path: '/shoot/move-log.txt' });
    await click('Move 0 files');
    expect(window.confirm).toHaveBeenCalledWith(
      'Move 0 files into per-album deleted/ folders? This cannot be undone automatically.',
    );
    expect(screen.getByText('Done. 0 moved · 0 skipped · 0 errors · log: /shoot/move-log.txt')).toBeInTheDocument();
  });

  it('a report that fails to read drops the earlier entries and shows only the alert', async () => {
    render(<ExtractDeletedScreen />);
    await chooseFolderAndReport();
    const message = 'Please provide the CSV report (Download CSV from the dashboard).';
    services.pickReportCsv.mockResolvedValueOnce('/r/report.pdf');
    services.parseReport.mockRejectedValueOnce(message);
    await click(/Choose CSV/);
    expect(screen.getByText(message)).toHaveClass('alert', 'alert--err');
    expect(screen.queryByText(/deleted files listed in report/)).toBeNull();
    expect(screen.queryByText('3 · Preview & move')).toBeNull();
  });

  it('a report chosen before the folder shows its count and waits for the folder', async () => {
    render(<ExtractDeletedScreen />);
    services.pickReportCsv.mockResolvedValueOnce('/r/report.csv');
    services.parseReport.mockResolvedValueOnce(reportEntries);
    await click(/Choose CSV/);
    expect(screen.getByText('2 deleted files listed in report.')).toBeInTheDocument();
    expect(screen.queryByText('3 · Preview & move')).toBeNull();
  });

  it('a new folder drops the preview and the result but keeps the entries', async () => {
    render(<ExtractDeletedScreen />);
    await chooseFolderAndReport();
    services.previewMove.mockResolvedValueOnce(twoAlbumPreview);
    await click('Preview matches');
    services.moveDeleted.mockResolvedValueOnce({ moved: 2, skipped: 0, errors: 0, dry_run: true, log_path: null });
    await click('Dry run');
    expect(screen.getByText(/Dry run — nothing moved/)).toBeInTheDocument();

    services.pickFolder.mockResolvedValueOnce('/other');
    await click(/Choose folder/);
    expect(screen.queryByText(/Dry run — nothing moved/)).toBeNull();
    expect(screen.queryByText('Ceremony · 1')).toBeNull();
    expect(screen.getByText('2 deleted files listed in report.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Preview matches' })).toBeInTheDocument();
  });

  it('a cancelled folder dialog changes nothing, not even the error alert', async () => {
    render(<ExtractDeletedScreen />);
    services.pickReportCsv.mockResolvedValueOnce('/r/x.txt');
    services.parseReport.mockRejectedValueOnce('bad report');
    await click(/Choose CSV/);
    services.pickFolder.mockResolvedValueOnce(null);
    await click(/Choose folder/);
    expect(screen.getByText('bad report')).toBeInTheDocument();
  });

  it('dry run asks nothing; a declined move sends nothing and changes nothing', async () => {
    render(<ExtractDeletedScreen />);
    await chooseFolderAndReport();
    services.previewMove.mockResolvedValueOnce(twoAlbumPreview);
    await click('Preview matches');

    services.moveDeleted.mockResolvedValueOnce({ moved: 2, skipped: 0, errors: 0, dry_run: true, log_path: null });
    await click('Dry run');
    expect(window.confirm).not.toHaveBeenCalled();
    expect(services.moveDeleted).toHaveBeenLastCalledWith('/shoot', reportEntries, true);

    window.confirm = vi.fn(() => false);
    await click('Move 2 files');
    expect(services.moveDeleted).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Dry run — nothing moved. 2 would move · 0 skipped · 0 errors')).toBeInTheDocument();
  });

  it('a second move keeps the first preview count; a failed preview keeps the earlier preview', async () => {
    render(<ExtractDeletedScreen />);
    await chooseFolderAndReport();
    services.previewMove.mockResolvedValueOnce(twoAlbumPreview);
    await click('Preview matches');
    services.moveDeleted
      .mockResolvedValueOnce({ moved: 2, skipped: 0, errors: 0, dry_run: false, log_path: '/shoot/move-log.txt' })
      .mockResolvedValueOnce({ moved: 0, skipped: 2, errors: 0, dry_run: false, log_path: '/shoot/move-log.txt' });
    await click('Move 2 files');
    await click('Move 2 files');
    expect(services.moveDeleted).toHaveBeenCalledTimes(2);
    expect(screen.getByText('Done. 0 moved · 2 skipped · 0 errors · log: /shoot/move-log.txt')).toBeInTheDocument();

    services.previewMove.mockRejectedValueOnce('Original folder not found.');
    await click('Preview matches');
    expect(screen.getByText('Original folder not found.')).toHaveClass('alert--err');
    expect(screen.getByText('Ceremony · 1')).toBeInTheDocument();
  });

  it('keeps the buttons disabled while a command runs', async () => {
    render(<ExtractDeletedScreen />);
    await chooseFolderAndReport();
    let finish;
    services.previewMove.mockReturnValueOnce(new Promise((resolve) => { finish = resolve; }));
    await click('Preview matches');
    expect(screen.getByRole('button', { name: 'Preview matches' })).toBeDisabled();
    expect(screen.getByRole('button', { name: /Choose folder/ })).toBeEnabled();
    await act(async () => finish(twoAlbumPreview));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Preview matches' })).toBeEnabled());
  });

  it.each([
    ['folder', () => services.pickFolder, /Choose folder/],
    ['report', () => services.pickReportCsv, /Choose CSV/],
  ])('a failing %s dialog shows its failure in the alert and changes nothing else', async (_name, dialog, button) => {
    render(<ExtractDeletedScreen />);
    await chooseFolderAndReport();
    dialog().mockRejectedValueOnce('Command plugin:dialog|open not allowed');
    await click(button);
    expect(screen.getByText('Command plugin:dialog|open not allowed')).toHaveClass('alert', 'alert--err');
    expect(screen.getByText('/shoot')).toBeInTheDocument();
    expect(screen.getByText('2 deleted files listed in report.')).toBeInTheDocument();
  });

  it('shows an error object in its plain string form, name first', async () => {
    render(<ExtractDeletedScreen />);
    await chooseFolderAndReport();
    services.previewMove.mockRejectedValueOnce(new Error('x'));
    await click('Preview matches');
    expect(screen.getByText('Error: x')).toHaveClass('alert--err');
  });
});
