import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import { deferred, resetServiceDoubles } from '../test/serviceDoubles.js';
import NewEventScreen from './NewEventScreen.jsx';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const fakes = services;

const scanOf = (over = {}) => ({
  albums: [{ album: 'Ceremony', count: 2 }, { album: 'Party', count: 1 }],
  total: 3,
  has_temp: false,
  conflicts: [],
  ...over,
});

function renderScreen(props = {}) {
  const onDone = vi.fn();
  const onCancel = vi.fn();
  const utils = render(
    <NewEventScreen meInfo={{ eventCount: 0, maxEvents: 5, maxPhotosPerEvent: 10 }} onDone={onDone} onCancel={onCancel} {...props} />,
  );
  return { ...utils, onDone, onCancel, user: userEvent.setup() };
}

async function chooseFolder(user, path, scan) {
  fakes.pickFolder.mockImplementationOnce(async () => path);
  if (scan instanceof Error || typeof scan === 'string') {
    fakes.scanAlbums.mockImplementationOnce(async () => {
      throw scan;
    });
  } else {
    fakes.scanAlbums.mockImplementationOnce(async () => scan);
  }
  await user.click(screen.getByRole('button', { name: '📁 Choose folder…' }));
}

const startButton = () => screen.getByRole('button', { name: /^(Start|Resume) upload$/ });
const alertBox = (container) => container.querySelector('.alert.alert--err');

beforeEach(() => {
  resetServiceDoubles(fakes);
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('the form', () => {
  it('starts with a drawn password, 500 photos, the selection type and no cover', async () => {
    fakes.generatePassword.mockImplementationOnce(() => 'abc234').mockImplementationOnce(() => 'xyz789');
    const { user } = renderScreen();

    expect(screen.getByRole('heading', { name: 'New Event' })).toBeInTheDocument();
    expect(screen.getByLabelText('Gallery password *')).toHaveValue('abc234');
    expect(screen.getByLabelText('Suggested count')).toHaveValue(500);
    expect(screen.getByLabelText('Event title *').getAttribute('placeholder')).toMatch(/^\S+ & \S+ Wedding$/);
    expect(screen.getByText('Optional — shown on the gallery header.')).toBeInTheDocument();
    expect(startButton()).toBeDisabled();

    await user.click(screen.getByRole('button', { name: 'Generate' }));
    expect(screen.getByLabelText('Gallery password *')).toHaveValue('xyz789');
  });

  it('switches the gallery type and its note', async () => {
    const { user } = renderScreen();
    const group = screen.getByRole('group');
    const selection = within(group).getByRole('button', { name: /Selection/ });
    const sharing = within(group).getByRole('button', { name: /Sharing/ });
    expect(selection).toHaveClass('seg', 'active');
    expect(screen.getByText(/marks ones to delete/)).toBeInTheDocument();

    await user.click(sharing);
    expect(sharing).toHaveClass('active');
    expect(selection).not.toHaveClass('active');
    expect(screen.getByText('The client can only browse and view the photos — no deletion or selection.')).toBeInTheDocument();
  });

  it('shows a chosen cover with Clear, which removes it again', async () => {
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/cover.png');
    const { user } = renderScreen();
    await user.click(screen.getByRole('button', { name: '🖼️ Choose image…' }));
    expect(screen.getByText('/pics/cover.png')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Clear' }));
    expect(screen.queryByText('/pics/cover.png')).not.toBeInTheDocument();
    expect(screen.getByText('Optional — shown on the gallery header.')).toBeInTheDocument();
  });

  it.each([
    ['an emptied count gives 0', '', null, 0],
    ['a count typed anew keeps its digits', '3', 3, 3],
    ['a longer count', '1200', 1200, 1200],
  ])('%s', async (_name, typed, shown, sent) => {
    const { user } = renderScreen();
    const count = screen.getByLabelText('Suggested count');
    await user.clear(count);
    expect(count).toHaveValue(null); // the input stays empty while editing, not "0"
    if (typed) await user.type(count, typed);
    expect(count).toHaveValue(shown);
    await chooseFolder(user, '/shoots/a', scanOf());
    await user.type(screen.getByLabelText('Event title *'), 'Ann');
    await user.click(startButton());
    await waitFor(() => expect(fakes.api.createEvent).toHaveBeenCalledTimes(1));
    expect(fakes.api.createEvent.mock.calls[0][0].suggestedDeliveryCount).toBe(sent);
  });
});

describe('choosing the originals folder', () => {
  it.each([
    ['a good folder', scanOf(), null, true],
    ['reserved names', scanOf({ conflicts: ['previews', 'deleted'] }),
      'Folder has reserved names: previews, deleted. Rename them first.', true],
    ['no JPEGs', scanOf({ albums: [], total: 0 }), 'No JPEGs found in this folder (or its album subfolders).', false],
    ['exactly the limit', scanOf({ total: 10 }), null, true],
    ['one above the limit', scanOf({ total: 11 }),
      'This folder has 11 photos, but your plan allows 10 per event. Remove some or ask your admin to raise the limit.', true],
  ])('%s', async (_name, scan, message, startEnabled) => {
    const { user, container } = renderScreen();
    await chooseFolder(user, '/shoots/a', scan);

    expect(fakes.scanAlbums).toHaveBeenCalledWith('/shoots/a');
    expect(fakes.pickFolder).toHaveBeenCalledWith('Select your originals folder');
    expect(screen.getByText('/shoots/a')).toBeInTheDocument();
    const chips = [...container.querySelectorAll('.albums .chip')].map((c) => c.textContent);
    expect(chips).toEqual(scan.albums.map((a) => `${a.album} · ${a.count}`));
    expect(screen.getByText(`${scan.total} photos across ${scan.albums.length} album(s)`)).toBeInTheDocument();
    if (message) {
      expect(alertBox(container)).toHaveTextContent(message);
      expect(fakes.toast.error).toHaveBeenCalledWith(message);
    } else {
      expect(alertBox(container)).toBeNull();
      expect(fakes.toast.error).not.toHaveBeenCalled();
    }
    expect(startButton().disabled).toBe(!startEnabled);
  });

  it('uses 1000 photos as the limit when the plan names none', async () => {
    for (const meInfo of [undefined, { maxPhotosPerEvent: 0 }]) {
      fakes.toast.error.mockClear();
      const { user, unmount } = renderScreen({ meInfo });
      await chooseFolder(user, '/big', scanOf({ total: 1000 }));
      expect(fakes.toast.error).not.toHaveBeenCalled();
      await chooseFolder(user, '/bigger', scanOf({ total: 1001 }));
      expect(fakes.toast.error).toHaveBeenCalledWith(expect.stringContaining('your plan allows 1000 per event'));
      unmount();
    }
  });

  it('keeps everything when the dialog is cancelled and empties the alert', async () => {
    const { user, container } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf({ conflicts: ['previews'] }));
    expect(alertBox(container)).not.toBeNull();

    fakes.pickFolder.mockImplementationOnce(async () => null);
    await user.click(screen.getByRole('button', { name: '📁 Choose folder…' }));

    expect(alertBox(container)).toBeNull();
    expect(screen.getByText('/shoots/a')).toBeInTheDocument();
    expect(container.querySelectorAll('.chip')).toHaveLength(2);
    expect(fakes.scanAlbums).toHaveBeenCalledTimes(1);
  });

  it('shows the new path without chips when its scan fails after a good one', async () => {
    const { user, container } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    expect(startButton()).toBeEnabled();

    await chooseFolder(user, '/shoots/file.txt', 'Folder does not exist.');

    expect(screen.getByText('/shoots/file.txt')).toBeInTheDocument();
    expect(screen.queryByText('/shoots/a')).not.toBeInTheDocument();
    expect(container.querySelectorAll('.chip')).toHaveLength(0);
    expect(startButton()).toBeDisabled();
    expect(alertBox(container)).toHaveTextContent('Folder does not exist.');
    expect(fakes.toast.error).toHaveBeenCalledWith('Folder does not exist.');
  });

  it('drops the old result while the new folder is scanned', async () => {
    const { user, container } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    const pending = deferred();
    fakes.pickFolder.mockImplementationOnce(async () => '/shoots/b');
    fakes.scanAlbums.mockImplementationOnce(() => pending.promise);
    await user.click(screen.getByRole('button', { name: '📁 Choose folder…' }));

    expect(screen.getByText('/shoots/b')).toBeInTheDocument();
    expect(container.querySelectorAll('.chip')).toHaveLength(0);
    expect(startButton()).toBeDisabled();
    await act(async () => pending.resolve(scanOf({ albums: [{ album: 'B', count: 4 }], total: 4 })));
    expect(screen.getByText('B · 4')).toBeInTheDocument();
  });

  it('offers "Resume upload" when an earlier attempt left its temp folder', async () => {
    const { user } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf({ has_temp: true }));
    expect(screen.getByText('3 photos across 2 album(s) · previous attempt found (will resume)')).toBeInTheDocument();
    expect(startButton()).toHaveTextContent('Resume upload');
  });
});

describe('starting', () => {
  it.each([
    ['no title', '   ', scanOf(), 'Enter an event title.'],
    ['reserved names', 'Ann', scanOf({ conflicts: ['previews'] }), 'Resolve reserved folder names first.'],
    ['too many photos', 'Ann', scanOf({ total: 11 }), 'This event exceeds your 10-photo limit (11 found).'],
  ])('refuses %s with an alert only', async (_name, title, scan, message) => {
    const { user, container } = renderScreen();
    await chooseFolder(user, '/shoots/a', scan);
    fakes.toast.error.mockClear();
    if (title.trim()) await user.type(screen.getByLabelText('Event title *'), title);

    await user.click(startButton());

    expect(alertBox(container)).toHaveTextContent(message);
    expect(fakes.toast.error).not.toHaveBeenCalled();
    expect(fakes.api.getEvent).not.toHaveBeenCalled();
    expect(fakes.debugLog).not.toHaveBeenCalled();
  });

  it('runs the flow once, with the values held at the start, and hands over the slug', async () => {
    const probe = deferred();
    fakes.api.getEvent.mockImplementationOnce(() => probe.promise);
    const { user, onDone } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    await user.type(screen.getByLabelText('Event title *'), ' Ann & Bo ');
    await user.type(screen.getByLabelText('Client name'), 'Ann');
    await user.click(screen.getByRole('button', { name: /Sharing/ }));

    await user.click(startButton());
    await user.click(startButton()); // still probing: refused
    // Still idle while probing: the form stays usable and no progress shows.
    expect(screen.getByLabelText('Event title *')).toBeEnabled();
    expect(screen.queryByText(/Preparing/)).not.toBeInTheDocument();
    await user.type(screen.getByLabelText('Event title *'), 'changed');

    await act(async () => probe.reject(new Error('Event not found')));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith('ann-bo'));

    expect(fakes.api.getEvent).toHaveBeenCalledTimes(1);
    expect(fakes.api.createEvent).toHaveBeenCalledTimes(1);
    expect(fakes.api.createEvent).toHaveBeenCalledWith({
      title: ' Ann & Bo ',
      clientName: 'Ann',
      password: 'pw2345',
      suggestedDeliveryCount: 500,
      eventSlug: 'ann-bo',
      mode: 'sharing',
    });
    expect(fakes.compressEvent).toHaveBeenCalledTimes(1);
  });

  it('shows the progress and disables the form while compressing', async () => {
    const compression = deferred();
    fakes.compressEvent.mockImplementationOnce(() => compression.promise);
    const { user, container } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.jpg');
    await user.click(screen.getByRole('button', { name: '🖼️ Choose image…' }));
    await user.type(screen.getByLabelText('Event title *'), 'Ann');
    await user.click(startButton());

    await screen.findByText('Preparing (compressing to WebP)…');
    act(() => fakes.emitProgress({ done: 1, total: 4, album: 'Ceremony' }));
    expect(screen.getByText('1 / 4 · Ceremony · 25%')).toBeInTheDocument();
    expect(container.querySelector('.progress > div')).toHaveStyle({ width: '25%' });

    for (const control of [
      ...container.querySelectorAll('input'),
      ...screen.getAllByRole('button').filter((b) => b.closest('.panel') || b.textContent === '← Back'),
      startButton(),
    ]) {
      expect(control).toBeDisabled();
    }

    await act(async () => compression.resolve({ relpaths: ['A/a_thumb.webp', '_dims.json'], total: 1 }));
    await waitFor(() => expect(fakes.api.finalize).toHaveBeenCalled());
  });

  it('goes back to an enabled form with the error after a failure, and the same button retries', async () => {
    fakes.uploadTempFiles.mockImplementationOnce(async () => {
      throw new Error('tus: failed to upload chunk at offset 0');
    });
    const { user, container, onDone } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf({ has_temp: true }));
    await user.type(screen.getByLabelText('Event title *'), 'Ann');
    await user.click(startButton());

    await waitFor(() => expect(alertBox(container)).toHaveTextContent('tus: failed to upload chunk at offset 0'));
    expect(fakes.toast.error).toHaveBeenCalledWith('tus: failed to upload chunk at offset 0');
    expect(screen.queryByText(/Uploading to server/)).not.toBeInTheDocument();
    expect(screen.getByLabelText('Event title *')).toBeEnabled();
    expect(fakes.deleteTemp).not.toHaveBeenCalled();

    fakes.api.getEvent.mockImplementationOnce(async () => ({ event: {} }));
    await user.click(startButton());
    await waitFor(() => expect(onDone).toHaveBeenCalledWith('ann'));
    expect(fakes.api.createEvent).toHaveBeenCalledTimes(1);
    expect(alertBox(container)).toBeNull();
  });

  it('after a failed compression a second start listens once and sees each event once', async () => {
    fakes.compressEvent.mockImplementationOnce(async () => {
      throw 'Folder does not exist.';
    });
    const { user, container } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    await user.type(screen.getByLabelText('Event title *'), 'Ann');
    await user.click(startButton());
    await waitFor(() => expect(alertBox(container)).not.toBeNull());
    expect(fakes.journal.filter(([n]) => n === 'listen' || n === 'unlisten').map(([n]) => n)).toEqual(['listen', 'unlisten']);

    const second = deferred();
    fakes.compressEvent.mockImplementationOnce(() => second.promise);
    await user.click(startButton());
    await screen.findByText('Preparing (compressing to WebP)…');
    expect(fakes.progressListeners.size).toBe(1);
    act(() => fakes.emitProgress({ done: 2, total: 3, album: 'Party' }));
    expect(screen.getByText('2 / 3 · Party · 67%')).toBeInTheDocument();

    await act(async () => second.resolve({ relpaths: ['_dims.json'], total: 0 }));
    expect(fakes.journal.filter(([n]) => n === 'listen' || n === 'unlisten').map(([n]) => n)).toEqual([
      'listen', 'unlisten', 'listen', 'unlisten',
    ]);
  });
});

describe('leaving the screen', () => {
  it('removes the listener at once, and the flow still finishes and hands over the slug', async () => {
    const compression = deferred();
    fakes.compressEvent.mockImplementationOnce(() => compression.promise);
    const { user, unmount, onDone } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    await user.type(screen.getByLabelText('Event title *'), 'Ann');
    await user.click(startButton());
    await screen.findByText('Preparing (compressing to WebP)…');

    unmount();
    await waitFor(() => expect(fakes.journal.map(([n]) => n)).toContain('unlisten'));
    expect(fakes.progressListeners.size).toBe(0);

    await act(async () => compression.resolve({ relpaths: ['A/a_thumb.webp', 'A/a_view.webp', '_dims.json'], total: 1 }));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith('ann'));
    expect(fakes.deleteTemp).toHaveBeenCalledWith('/shoots/a');
    expect(fakes.loggedTexts().at(-1)).toBe('finalized + temp deleted');
    expect(fakes.journal.filter(([n]) => n === 'unlisten')).toHaveLength(1);
  });

  it('still raises the error toast of a flow that fails after the screen is gone', async () => {
    const upload = deferred();
    fakes.uploadTempFiles.mockImplementationOnce(() => upload.promise);
    const { user, unmount, onDone } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    await user.type(screen.getByLabelText('Event title *'), 'Ann');
    await user.click(startButton());
    await screen.findByText('Uploading to server…');

    unmount();
    await act(async () => upload.reject(new Error('Unauthorized')));
    await waitFor(() => expect(fakes.toast.error).toHaveBeenCalledWith('Unauthorized'));
    expect(fakes.loggedTexts().at(-1)).toBe('ERROR: Unauthorized');
    expect(onDone).not.toHaveBeenCalled();
  });

  it('"← Back" calls onCancel while idle', async () => {
    const { user, onCancel } = renderScreen();
    await user.click(screen.getByRole('button', { name: '← Back' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onCancel).toHaveBeenCalledWith();
  });
});

describe('one job per folder', () => {
  // The folder is known by its normal form, however the dialog spells it.
  it.each([
    ['spelt the same', '/shoots/a'],
    ['spelt with a trailing separator', '/shoots/a/'],
    ['spelt with repeated separators', '//shoots//a//'],
  ])('a new screen on the folder of a running flow, %s, shows its progress and refuses a second start', async (_name, spelling) => {
    const compression = deferred();
    fakes.compressEvent.mockImplementationOnce(() => compression.promise);
    const first = renderScreen();
    await chooseFolder(first.user, '/shoots/a', scanOf());
    await first.user.type(screen.getByLabelText('Event title *'), 'Ann');
    await first.user.click(startButton());
    await screen.findByText('Preparing (compressing to WebP)…');
    first.unmount();

    const second = renderScreen();
    await chooseFolder(second.user, spelling, scanOf({ has_temp: true }));
    const line = 'This folder is still being uploaded from an earlier start. Start again once that upload has finished.';
    expect(screen.getByText(line)).toHaveClass('alert');
    expect(startButton()).toBeDisabled();
    expect(screen.getByText('Preparing (compressing to WebP)…')).toBeInTheDocument();
    act(() => fakes.emitProgress({ done: 1, total: 3, album: 'Party' }));
    // The departed screen removed its listener, and the new one does not listen to another job.
    expect(screen.queryByText('1 / 3 · Party · 33%')).toBeNull();
    await act(async () => compression.resolve({ relpaths: ['A/a_thumb.webp', 'A/a_view.webp', '_dims.json'], total: 1 }));
    await waitFor(() => expect(first.onDone).toHaveBeenCalledWith('ann'));
    expect(screen.queryByText(line)).toBeNull();
    expect(startButton()).toBeEnabled();
    expect(fakes.compressEvent).toHaveBeenCalledTimes(1);
  });

  it('shows the upload numbers of the other run and lets another folder start at once', async () => {
    const upload = deferred();
    let report;
    fakes.uploadTempFiles.mockImplementationOnce((folder, files, slug, options) => {
      report = options.onProgress;
      return upload.promise;
    });
    const first = renderScreen();
    await chooseFolder(first.user, '/shoots/a', scanOf());
    await first.user.type(screen.getByLabelText('Event title *'), 'Ann');
    await first.user.click(startButton());
    await screen.findByText('Uploading to server…');
    first.unmount();

    const second = renderScreen();
    await chooseFolder(second.user, '/shoots/a', scanOf());
    act(() => report({ done: 2, total: 3, current: '_dims.json' }));
    expect(screen.getByText('Uploading to server…')).toBeInTheDocument();
    expect(screen.getByText('2 / 3 · 67%')).toBeInTheDocument();

    await chooseFolder(second.user, '/shoots/b', scanOf());
    expect(screen.queryByText(/still being uploaded/)).toBeNull();
    expect(startButton()).toBeEnabled();

    await act(async () => upload.resolve());
    await waitFor(() => expect(first.onDone).toHaveBeenCalledWith('ann'));
  });
});

describe('a title whose event exists', () => {
  const existing = { title: 'Cleo & Dan Wedding', clientName: 'Cleo Smith', totalPhotos: 120 };
  const question =
    'An event named Cleo & Dan Wedding for Cleo Smith already exists with 120 photos. Upload these photos into it?';

  async function startOnExisting(event = existing) {
    fakes.api.getEvent.mockImplementationOnce(async () => ({ event }));
    const screenParts = renderScreen();
    await chooseFolder(screenParts.user, '/shoots/a', scanOf());
    await screenParts.user.type(screen.getByLabelText('Event title *'), 'Cleo & Dan Wedding');
    return screenParts;
  }

  it('asks through the dialog service, naming the client and the photo count; "Upload" goes on', async () => {
    const confirmBox = vi.spyOn(window, 'confirm');
    fakes.confirmAction.mockImplementationOnce(async () => true);
    const { user, onDone } = await startOnExisting();
    await user.click(startButton());

    await waitFor(() => expect(onDone).toHaveBeenCalledWith('cleo-dan-wedding'));
    expect(fakes.confirmAction).toHaveBeenCalledTimes(1);
    expect(fakes.confirmAction).toHaveBeenCalledWith(question, { title: 'Event already exists', okLabel: 'Upload' });
    expect(confirmBox).not.toHaveBeenCalled();
    expect(fakes.api.createEvent).not.toHaveBeenCalled();
    expect(fakes.uploadTempFiles).toHaveBeenCalledTimes(1);
  });

  it('after "Cancel" says inline that nothing was uploaded and how to avoid the existing event', async () => {
    fakes.confirmAction.mockImplementationOnce(async () => false);
    const { user, container, onDone } = await startOnExisting();
    await user.click(startButton());

    await waitFor(() =>
      expect(alertBox(container)).toHaveTextContent(
        'The photos were not uploaded. Choose another title to create a new event instead.',
      ),
    );
    expect(startButton()).toBeEnabled();
    expect(fakes.toast.error).not.toHaveBeenCalled();
    expect(fakes.api.createEvent).not.toHaveBeenCalled();
    expect(fakes.compressEvent).not.toHaveBeenCalled();
    expect(fakes.uploadTempFiles).not.toHaveBeenCalled();
    expect(onDone).not.toHaveBeenCalled();
  });

  it('never asks once the screen is gone: the flow stops without uploading, logs why and says so in a toast', async () => {
    const confirmBox = vi.spyOn(window, 'confirm');
    const probe = deferred();
    fakes.api.getEvent.mockImplementationOnce(() => probe.promise);
    const { user, unmount, onDone } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    await user.type(screen.getByLabelText('Event title *'), 'Cleo & Dan Wedding');
    await user.click(startButton());
    await waitFor(() => expect(fakes.api.getEvent).toHaveBeenCalled());

    unmount();
    await act(async () => probe.resolve({ event: existing }));
    const why = 'event exists (not confirmed, screen left): stopped, nothing uploaded';
    await waitFor(() => expect(fakes.loggedTexts()).toEqual(['start slug=cleo-dan-wedding', why]));
    expect(console.log).toHaveBeenCalledWith('[brn]', why);
    expect(fakes.confirmAction).not.toHaveBeenCalled();
    expect(confirmBox).not.toHaveBeenCalled();
    expect(fakes.compressEvent).not.toHaveBeenCalled();
    expect(fakes.uploadTempFiles).not.toHaveBeenCalled();
    expect(fakes.toast.error.mock.calls).toEqual([[
      'Nothing was uploaded for Cleo & Dan Wedding: an event with this title already exists. Start the upload again to choose whether the photos go into it.',
    ]]);
    expect(onDone).not.toHaveBeenCalled();
  });
});

describe('a title whose event exists, after an earlier attempt in the same folder', () => {
  const folder = '/shoots/a';
  const recordPath = `${folder}/__brindle_temp/_event.json`;
  const slug = 'cleo-dan-wedding';
  const existing = { title: 'Cleo & Dan Wedding', clientName: 'Cleo Smith', totalPhotos: 120 };
  const question =
    'An event named Cleo & Dan Wedding for Cleo Smith already exists with 120 photos. Upload these photos into it?';
  const declined = 'The photos were not uploaded. Choose another title to create a new event instead.';
  const unasked = 'Nothing was uploaded for Cleo & Dan Wedding: an event with this title already exists. Start the upload again to choose whether the photos go into it.';
  const bytesOf = (text) => new TextEncoder().encode(text);
  let pendingQuestion;
  beforeEach(() => {
    pendingQuestion = deferred();
  });

  // What the folder holds from before: the scan's temp flag and the record in the temp folder.
  const earlier = {
    'for this event': { hasTemp: true, record: '{"eventSlug":"cleo-dan-wedding"}' },
    'for another event': { hasTemp: true, record: '{"eventSlug":"birch-day"}' },
    'from before the temp folder named its event': { hasTemp: true, record: null },
    'with an unreadable record': { hasTemp: true, record: '{"eventSlug":"cleo-d' },
    'none at all': { hasTemp: false, record: null },
  };

  async function startAfter(kind, confirm) {
    if (kind.record !== null) fakes.files.set(recordPath, bytesOf(kind.record));
    const probe = deferred();
    fakes.api.getEvent.mockImplementationOnce(() => probe.promise);
    if (confirm) fakes.confirmAction.mockImplementationOnce(confirm);
    const parts = renderScreen();
    await chooseFolder(parts.user, folder, scanOf({ has_temp: kind.hasTemp }));
    await parts.user.type(screen.getByLabelText('Event title *'), 'Cleo & Dan Wedding');
    await parts.user.click(startButton());
    await waitFor(() => expect(fakes.api.getEvent).toHaveBeenCalledWith(slug));
    return { ...parts, probe };
  }

  const recordNow = () => (fakes.files.has(recordPath) ? new TextDecoder().decode(fakes.files.get(recordPath)) : null);
  const written = () => fakes.journal.filter(([name]) => name === 'makeFolder' || name === 'writeFile');

  // Nothing reached the event or the folder: no compression, no upload, the record as it was.
  function untouched(kind, onDone) {
    expect(fakes.api.createEvent).not.toHaveBeenCalled();
    expect(fakes.compressEvent).not.toHaveBeenCalled();
    expect(fakes.uploadTempFiles).not.toHaveBeenCalled();
    expect(written()).toEqual([]);
    expect(recordNow()).toBe(kind.record);
    expect(onDone).not.toHaveBeenCalled();
  }

  it('resumes without asking when the earlier attempt was for this event', async () => {
    const kind = earlier['for this event'];
    const { probe, onDone } = await startAfter(kind);
    await act(async () => probe.resolve({ event: existing }));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith(slug));
    expect(fakes.confirmAction).not.toHaveBeenCalled();
    expect(fakes.api.createEvent).not.toHaveBeenCalled();
    expect(fakes.compressEvent).toHaveBeenCalledWith(folder, expect.anything());
    expect(fakes.loggedTexts().slice(0, 2)).toEqual([`start slug=${slug}`, 'event exists (resume)']);
    expect(recordNow()).toBe(kind.record);
  });

  // How the question ends; each checks what the screen, the log and the folder show then.
  const outcomes = {
    'answered "Upload"': {
      confirm: async () => true,
      async run({ probe, onDone }) {
        await act(async () => probe.resolve({ event: existing }));
        await waitFor(() => expect(onDone).toHaveBeenCalledWith(slug));
        expect(fakes.confirmAction.mock.calls).toEqual([[question, { title: 'Event already exists', okLabel: 'Upload' }]]);
        expect(fakes.api.createEvent).not.toHaveBeenCalled();
        expect(fakes.uploadTempFiles).toHaveBeenCalledTimes(1);
        expect(fakes.loggedTexts().slice(0, 2)).toEqual([`start slug=${slug}`, 'event exists (resume)']);
        // The folder's work is this event's from now on.
        expect(recordNow()).toBe('{"eventSlug":"cleo-dan-wedding"}');
      },
    },
    declined: {
      confirm: async () => false,
      async run({ probe, onDone, container }, kind) {
        await act(async () => probe.resolve({ event: existing }));
        await waitFor(() => expect(alertBox(container)).toHaveTextContent(declined));
        expect(fakes.confirmAction).toHaveBeenCalledTimes(1);
        expect(fakes.toast.error).not.toHaveBeenCalled();
        expect(startButton()).toBeEnabled();
        expect(fakes.loggedTexts()).toEqual([`start slug=${slug}`]);
        untouched(kind, onDone);
      },
    },
    unanswered: {
      confirm: () => pendingQuestion.promise,
      async run({ probe, onDone, container, user }, kind) {
        await act(async () => probe.resolve({ event: existing }));
        await waitFor(() => expect(fakes.confirmAction).toHaveBeenCalledTimes(1));
        await user.click(startButton());
        expect(fakes.api.getEvent).toHaveBeenCalledTimes(1);
        expect(alertBox(container)).toBeNull();
        expect(fakes.toast.error).not.toHaveBeenCalled();
        expect(fakes.loggedTexts()).toEqual([`start slug=${slug}`]);
        untouched(kind, onDone);
        // Closed at last without a choice: the flow ends, so the folder is free for the next test.
        await act(async () => pendingQuestion.resolve(false));
        await waitFor(() => expect(alertBox(container)).toHaveTextContent(declined));
        untouched(kind, onDone);
      },
    },
    'never asked because the screen was left': {
      confirm: null,
      async run({ probe, onDone, unmount }, kind) {
        unmount();
        await act(async () => probe.resolve({ event: existing }));
        await waitFor(() => expect(fakes.toast.error.mock.calls).toEqual([[unasked]]));
        expect(fakes.confirmAction).not.toHaveBeenCalled();
        expect(fakes.loggedTexts()).toEqual([
          `start slug=${slug}`,
          'event exists (not confirmed, screen left): stopped, nothing uploaded',
        ]);
        untouched(kind, onDone);
      },
    },
  };

  const asking = Object.keys(earlier).filter((name) => name !== 'for this event');
  it.each(asking.flatMap((kindName) => Object.keys(outcomes).map((outcomeName) => [kindName, outcomeName])))(
    'an earlier attempt %s: asks first, and the question %s',
    async (kindName, outcomeName) => {
      const kind = earlier[kindName];
      const outcome = outcomes[outcomeName];
      const parts = await startAfter(kind, outcome.confirm);
      await outcome.run(parts, kind);
    },
  );
});

describe('a failed flow', () => {
  it('brings its alert into view', async () => {
    const scrolled = vi.spyOn(Element.prototype, 'scrollIntoView');
    fakes.api.finalize.mockImplementationOnce(async () => {
      throw new Error('Request failed (500)');
    });
    const { user, container } = renderScreen();
    await chooseFolder(user, '/shoots/a', scanOf());
    await user.type(screen.getByLabelText('Event title *'), 'Ann');
    await user.click(startButton());
    await waitFor(() => expect(alertBox(container)).toHaveTextContent('Request failed (500)'));
    expect(scrolled.mock.contexts).toContain(alertBox(container));
  });
});
