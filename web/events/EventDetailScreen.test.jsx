import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import { deferred, resetServiceDoubles } from '../test/serviceDoubles.js';
import EventDetailScreen from './EventDetailScreen.jsx';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const fakes = services;
const studioOne = { studioName: 'Studio', slug: 'studio-one', maxEvents: 5, maxPhotosPerEvent: 100 };

const eventOf = (over = {}) => ({
  eventSlug: 'ann-bo',
  title: 'Ann & Bo',
  clientName: 'Ann',
  galleryPw: 'pw2345',
  suggestedDeliveryCount: 120,
  mode: 'selection',
  status: 'open',
  totalPhotos: 42,
  uploadStatus: 'complete',
  hasReport: false,
  deletedCount: 0,
  remainingCount: 42,
  coverImage: '',
  ...over,
});

// Serves `events` in turn to the loads; the last one keeps being served.
function serveEvents(...events) {
  fakes.api.getEvent.mockImplementation(async (slug) => {
    fakes.journal.push(['getEvent', slug]);
    const next = events.length > 1 ? events.shift() : events[0];
    if (next instanceof Error) throw next;
    return { event: next };
  });
}

async function renderLoaded(event = eventOf(), props = {}) {
  serveEvents(event);
  const onBack = vi.fn();
  const utils = render(<EventDetailScreen slug="ann-bo" photographer={studioOne} onBack={onBack} {...props} />);
  await screen.findByRole('heading', { name: new RegExp(event.title.replace(/[&]/g, '\\&')) });
  return { ...utils, onBack, user: userEvent.setup() };
}

const button = (name) => screen.getByRole('button', { name });
const maybeButton = (name) => screen.queryByRole('button', { name });
const errorAlert = (c) => c.querySelector('.alert.alert--err');
const okAlert = (c) => c.querySelector('.alert.alert--ok');
const panel = (heading) => screen.queryByRole('heading', { name: heading })?.closest('.panel') ?? null;
const loads = () => fakes.journal.filter(([n]) => n === 'getEvent').length;

beforeEach(() => {
  resetServiceDoubles(fakes);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('loading', () => {
  it('shows "Loading…" and then the event with its gallery link', async () => {
    const pending = deferred();
    fakes.api.getEvent.mockImplementationOnce(() => pending.promise);
    const { container } = render(<EventDetailScreen slug="ann-bo" photographer={studioOne} onBack={vi.fn()} />);
    expect(screen.getByText('Loading…')).toBeInTheDocument();
    expect(container.querySelectorAll('.panel')).toHaveLength(0);

    await act(async () => pending.resolve({ event: eventOf() }));
    const share = panel('Share with client');
    expect(within(share).getByText('http://127.0.0.1:3000/studio-one/gallery/ann-bo')).toBeInTheDocument();
    expect(within(share).getByText('pw2345')).toBeInTheDocument();
    expect(within(share).getByText('Selection (client culls)')).toBeInTheDocument();
    expect(within(share).getByText('42 uploaded · complete')).toBeInTheDocument();
  });

  it('shows only the error before the first load succeeds', async () => {
    serveEvents(new Error('Event not found'));
    const { container } = render(<EventDetailScreen slug="gone" photographer={studioOne} onBack={vi.fn()} />);
    await waitFor(() => expect(errorAlert(container)).toHaveTextContent('Event not found'));
    expect(fakes.toast.error).toHaveBeenCalledWith('Event not found');
    expect(screen.queryByText('Loading…')).not.toBeInTheDocument();
    expect(container.querySelectorAll('.panel, button')).toHaveLength(0);
  });

  it('loads again for a new slug and keeps the old details until the answer, also when it fails', async () => {
    const { rerender, container } = await renderLoaded();
    const second = deferred();
    fakes.api.getEvent.mockImplementationOnce(() => second.promise);

    rerender(<EventDetailScreen slug="cleo" photographer={studioOne} onBack={vi.fn()} />);
    expect(fakes.api.getEvent).toHaveBeenLastCalledWith('cleo');
    expect(screen.getByRole('heading', { name: /Ann & Bo/ })).toBeInTheDocument();
    expect(screen.getByText('http://127.0.0.1:3000/studio-one/gallery/cleo')).toBeInTheDocument();

    await act(async () => second.reject(new Error('Request failed (500)')));
    expect(errorAlert(container)).toHaveTextContent('Request failed (500)');
    expect(screen.getByRole('heading', { name: /Ann & Bo/ })).toBeInTheDocument();
  });
});

describe('panels by kind of event', () => {
  it('a sharing event: pill, view-only type, no client panels, "Convert to selection"', async () => {
    await renderLoaded(eventOf({ mode: 'sharing', hasReport: true, status: 'submitted' }));
    const heading = screen.getByRole('heading', { name: /Ann & Bo/ });
    expect(within(heading).getByText('Sharing')).toHaveClass('badge', 'badge--share');
    expect(screen.getByText('Sharing (view-only)')).toBeInTheDocument();
    expect(panel('Client submission')).toBeNull();
    expect(panel('Client already submitted')).toBeNull();
    expect(within(panel('Manage')).getByRole('button', { name: 'Convert to selection' })).toBeInTheDocument();
    expect(maybeButton('Convert to sharing')).toBeNull();
  });

  it('a submitted selection event offers reopening and conversion in its own panel only', async () => {
    await renderLoaded(eventOf({ status: 'submitted' }));
    const submitted = panel('Client already submitted');
    expect(within(submitted).getByRole('button', { name: 'Reopen for client' })).toBeInTheDocument();
    expect(within(submitted).getByRole('button', { name: 'Convert to sharing' })).toBeInTheDocument();
    expect(within(panel('Manage')).queryByRole('button', { name: 'Convert to sharing' })).toBeNull();
    expect(screen.queryByText('Sharing', { selector: '.badge' })).toBeNull();
  });

  it.each([
    [false, false],
    [true, true],
  ])('hasReport %s shows the submission panel: %s', async (hasReport, shown) => {
    await renderLoaded(eventOf({ hasReport, deletedCount: 7, remainingCount: 35 }));
    const submission = panel('Client submission');
    expect(Boolean(submission)).toBe(shown);
    if (shown) {
      expect(within(submission).getByText('7')).toBeInTheDocument();
      expect(within(submission).getByText('Tab 2 — Extract Deleted').tagName).toBe('B');
    }
  });

  it.each([
    ['', 'Add cover image', 'Add cover…', 'No cover yet — the first photo is used on the tile.'],
    ['cover.webp', 'Change cover', 'Change cover…', 'A cover is set.'],
  ])('cover %j labels', async (coverImage, manageLabel, formLabel, note) => {
    const { user } = await renderLoaded(eventOf({ coverImage }));
    expect(button(manageLabel)).toBeInTheDocument();
    await user.click(button('Edit details'));
    expect(button(formLabel)).toBeInTheDocument();
    expect(screen.getByText(note)).toBeInTheDocument();
  });
});

describe('sharing the link', () => {
  it.each([
    ['the clipboard takes it', async () => undefined, 'Link copied.'],
    ['the clipboard refuses', async () => { throw new Error('denied'); }, 'Copy failed.'],
  ])('%s', async (_name, writeText, notice) => {
    const { user, container } = await renderLoaded();
    // user-event installs its own clipboard at setup; replace its writer afterwards.
    const written = vi.spyOn(navigator.clipboard, 'writeText').mockImplementation(writeText);
    await user.click(button('Copy link'));
    expect(written).toHaveBeenCalledWith('http://127.0.0.1:3000/studio-one/gallery/ann-bo');
    await waitFor(() => expect(okAlert(container)).toHaveTextContent(notice));
    expect(fakes.toast.success).toHaveBeenCalledWith(notice);
  });

  it('opens the chat link with the share text and reports nothing when that fails', async () => {
    fakes.openExternal.mockImplementation(async () => {
      throw 'Not allowed to open this target';
    });
    const { user, container } = await renderLoaded();
    await user.click(button('Share on WhatsApp'));
    const [url] = fakes.openExternal.mock.calls[0];
    expect(new URL(url).searchParams.get('text')).toBe(
      'Ann & Bo\nView your gallery: http://127.0.0.1:3000/studio-one/gallery/ann-bo\nPassword: pw2345',
    );
    await Promise.resolve();
    expect(errorAlert(container)).toBeNull();
    expect(fakes.toast.error).not.toHaveBeenCalled();
  });
});

describe('report downloads', () => {
  const stubFetch = (status, bytes = [1, 2, 3]) => {
    const fetchMock = vi.fn(async () => ({
      ok: status >= 200 && status < 300,
      status,
      arrayBuffer: async () => new Uint8Array(bytes).buffer,
    }));
    vi.stubGlobal('fetch', fetchMock);
    return fetchMock;
  };

  it.each([
    ['CSV', 'csv'],
    ['PDF', 'pdf'],
  ])('Download %s saves the bytes under the default name', async (label, ext) => {
    const fetchMock = stubFetch(200, [0x61, 0x62]);
    fakes.setToken('tok');
    fakes.saveBytesAs.mockImplementationOnce(async () => `/home/u/ann-bo-deletion-report.${ext}`);
    const { user, container } = await renderLoaded(eventOf({ hasReport: true }));
    await user.click(button(`Download ${label}`));

    await waitFor(() => expect(okAlert(container)).toHaveTextContent(`Saved to /home/u/ann-bo-deletion-report.${ext}`));
    expect(fetchMock).toHaveBeenCalledWith(`http://127.0.0.1:3000/api/events/ann-bo/report.${ext}`, {
      method: 'GET',
      headers: { Authorization: 'Bearer tok' },
    });
    const [name, bytes] = fakes.saveBytesAs.mock.calls[0];
    expect(name).toBe(`ann-bo-deletion-report.${ext}`);
    expect([...bytes]).toEqual([0x61, 0x62]);
  });

  it('a refused download shows its status and opens no save dialog', async () => {
    stubFetch(403);
    const { user, container } = await renderLoaded(eventOf({ hasReport: true }));
    await user.click(button('Download CSV'));
    await waitFor(() => expect(errorAlert(container)).toHaveTextContent('Download failed (403)'));
    expect(fakes.toast.error).toHaveBeenCalledWith('Download failed (403)');
    expect(fakes.saveBytesAs).not.toHaveBeenCalled();
  });

  it('a cancelled save dialog shows nothing', async () => {
    stubFetch(200);
    const { user, container } = await renderLoaded(eventOf({ hasReport: true }));
    await user.click(button('Download CSV'));
    await waitFor(() => expect(fakes.saveBytesAs).toHaveBeenCalled());
    await Promise.resolve();
    expect(okAlert(container)).toBeNull();
    expect(errorAlert(container)).toBeNull();
    expect(fakes.toast.success).not.toHaveBeenCalled();
  });

  it('a failed write shows the host text', async () => {
    stubFetch(200);
    fakes.saveBytesAs.mockImplementationOnce(async () => {
      throw 'write /ro/r.csv: Permission denied (os error 13)';
    });
    const { user, container } = await renderLoaded(eventOf({ hasReport: true }));
    await user.click(button('Download CSV'));
    await waitFor(() => expect(errorAlert(container)).toHaveTextContent('write /ro/r.csv: Permission denied (os error 13)'));
  });
});

describe('editing the details', () => {
  it('keeps typed values over Cancel and replaces them with the service values after a save', async () => {
    serveEvents(eventOf(), eventOf({ title: 'Ann & Bo (final)', suggestedDeliveryCount: 90 }));
    render(<EventDetailScreen slug="ann-bo" photographer={studioOne} onBack={vi.fn()} />);
    await screen.findByRole('heading', { name: /Ann & Bo/ });
    const user = userEvent.setup();

    await user.click(button('Edit details'));
    expect(screen.getByLabelText('Suggested count')).toHaveValue(120);
    await user.clear(screen.getByLabelText('Title'));
    await user.type(screen.getByLabelText('Title'), 'Typed');
    await user.click(button('Cancel'));
    await user.click(button('Edit details'));
    expect(screen.getByLabelText('Title')).toHaveValue('Typed');

    await user.clear(screen.getByLabelText('Suggested count'));
    await user.click(button('Save'));
    await screen.findByRole('heading', { name: /\(final\)/ });

    expect(fakes.api.updateEvent).toHaveBeenCalledWith('ann-bo', {
      title: 'Typed',
      clientName: 'Ann',
      password: 'pw2345',
      suggestedDeliveryCount: 0,
    });
    expect(fakes.toast.success).toHaveBeenCalledWith('Details saved.');
    expect(maybeButton('Save')).toBeNull();
    await user.click(button('Edit details'));
    expect(screen.getByLabelText('Title')).toHaveValue('Ann & Bo (final)');
    expect(screen.getByLabelText('Suggested count')).toHaveValue(90);
  });

  it.each([[undefined], [0]])('a suggested count of %s edits as 500', async (count) => {
    const { user } = await renderLoaded(eventOf({ suggestedDeliveryCount: count }));
    await user.click(button('Edit details'));
    expect(screen.getByLabelText('Suggested count')).toHaveValue(500);
  });

  it('a refused save keeps the form open with what was typed', async () => {
    fakes.api.updateEvent.mockImplementationOnce(async () => {
      throw new Error('Title too long');
    });
    const { user, container } = await renderLoaded();
    await user.click(button('Edit details'));
    await user.type(screen.getByLabelText('Client name'), ' Smith');
    await user.click(button('Save'));
    await waitFor(() => expect(errorAlert(container)).toHaveTextContent('Title too long'));
    expect(screen.getByLabelText('Client name')).toHaveValue('Ann Smith');
    expect(loads()).toBe(1);
  });

  it('a load replaces the values while the form is open', async () => {
    serveEvents(eventOf(), eventOf({ clientName: 'From service' }));
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.jpg');
    render(<EventDetailScreen slug="ann-bo" photographer={studioOne} onBack={vi.fn()} />);
    await screen.findByRole('heading', { name: /Ann & Bo/ });
    const user = userEvent.setup();
    await user.click(button('Edit details'));
    await user.type(screen.getByLabelText('Client name'), 'x');
    await user.click(button('Add cover…'));
    await waitFor(() => expect(screen.getByLabelText('Client name')).toHaveValue('From service'));
  });
});

describe('changing the cover', () => {
  it('compresses, uploads, patches, reloads and removes the temp folder', async () => {
    const upload = deferred();
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.png');
    fakes.uploadTempFiles.mockImplementationOnce((...args) => {
      fakes.journal.push(['uploadTempFiles', ...args]);
      return upload.promise;
    });
    const { user, container } = await renderLoaded(eventOf({ status: 'open' }));
    await user.click(button('Add cover image'));

    await screen.findByText('Uploading cover…');
    expect(button('Add cover image')).toBeDisabled();
    expect(button('Convert to sharing')).toBeDisabled();
    expect(button('Edit details')).toBeEnabled();
    expect(button('Delete event')).toBeEnabled();

    await act(async () => upload.resolve());
    await waitFor(() => expect(okAlert(container)).toHaveTextContent('Cover updated.'));
    expect(fakes.journal.map(([n, ...a]) => [n, ...a])).toEqual([
      ['getEvent', 'ann-bo'],
      ['compressCoverTemp', '/pics/c.png'],
      ['uploadTempFiles', '/tmp/brindle_cover_1', ['cover.webp'], 'ann-bo'],
      ['updateEvent', 'ann-bo', { coverImage: 'cover.webp' }],
      ['getEvent', 'ann-bo'],
      ['deleteTemp', '/tmp/brindle_cover_1'],
    ]);
    expect(fakes.uploadTempFiles.mock.calls[0]).toHaveLength(3);
    expect(screen.queryByText('Uploading cover…')).toBeNull();
  });

  it('a failed upload shows its failure and still removes the temp folder', async () => {
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.png');
    fakes.uploadTempFiles.mockImplementationOnce(async () => {
      throw new Error('tus: unexpected response while creating upload');
    });
    const { user, container } = await renderLoaded();
    await user.click(button('Add cover image'));
    await waitFor(() => expect(errorAlert(container)).toHaveTextContent('tus: unexpected response while creating upload'));
    expect(fakes.toast.error).toHaveBeenCalledWith('tus: unexpected response while creating upload');
    expect(fakes.deleteTemp).toHaveBeenCalledWith('/tmp/brindle_cover_1');
    expect(fakes.api.updateEvent).not.toHaveBeenCalled();
    expect(screen.queryByText('Uploading cover…')).toBeNull();
  });

  it('an image the host cannot decode uploads and removes nothing', async () => {
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.webp');
    fakes.compressCoverTemp.mockImplementationOnce(async () => {
      throw 'Unsupported image format: webp';
    });
    const { user, container } = await renderLoaded();
    await user.click(button('Add cover image'));
    await waitFor(() => expect(errorAlert(container)).toHaveTextContent('Unsupported image format: webp'));
    expect(fakes.uploadTempFiles).not.toHaveBeenCalled();
    expect(fakes.deleteTemp).not.toHaveBeenCalled();
  });

  it('a cancelled image dialog does nothing', async () => {
    const { user, container } = await renderLoaded();
    await user.click(button('Add cover image'));
    expect(fakes.compressCoverTemp).not.toHaveBeenCalled();
    expect(container.querySelector('.alert')).toBeNull();
  });
});

describe('confirmed actions', () => {
  it.each([
    ['Reopen for client', eventOf({ status: 'submitted' }), 'reopen', 'Reopen gallery', 'Reopen',
      'Reopen this gallery so the client can revise their selection? Their current submission will be unlocked.',
      'Reopening…', 'Reopened for the client.'],
    ['Convert to sharing', eventOf(), 'convertToSharing', 'Convert to sharing', 'Convert',
      'Convert this event to a view-only sharing gallery? The client will only browse the kept photos — no more deletions.',
      'Converting…', 'Converted to sharing gallery.'],
    ['Convert to selection', eventOf({ mode: 'sharing' }), 'convertToSelection', 'Convert to selection', 'Convert',
      'Switch this gallery back to selection mode? The client will be able to mark photos for deletion again.',
      'Converting…', 'Switched to selection gallery.'],
  ])('%s', async (label, event, call, title, okLabel, question, busy, notice) => {
    const pending = deferred();
    fakes.api[call].mockImplementationOnce(() => pending.promise);
    const { user, container } = await renderLoaded(event);
    await user.click(button(label));

    expect(fakes.confirmAction).toHaveBeenCalledWith(question, expect.objectContaining({ title, okLabel }));
    await screen.findByText(busy);
    expect(button(label)).toBeDisabled();
    await act(async () => pending.resolve({}));
    await waitFor(() => expect(okAlert(container)).toHaveTextContent(notice));
    expect(fakes.api[call]).toHaveBeenCalledWith('ann-bo');
    expect(fakes.toast.success).toHaveBeenCalledWith(notice);
    expect(screen.queryByText(busy)).toBeNull();
    await waitFor(() => expect(loads()).toBe(2));
  });

  it('a refused conversion reports its failure and clears the busy text', async () => {
    fakes.api.convertToSharing.mockImplementationOnce(async () => {
      throw new Error('Already submitted');
    });
    const { user, container } = await renderLoaded();
    await user.click(button('Convert to sharing'));
    await waitFor(() => expect(errorAlert(container)).toHaveTextContent('Already submitted'));
    expect(screen.queryByText('Converting…')).toBeNull();
    expect(loads()).toBe(1);
  });

  it('declined questions change nothing', async () => {
    fakes.confirmAction.mockImplementation(async () => false);
    const { user, onBack } = await renderLoaded();
    await user.click(button('Convert to sharing'));
    await user.click(button('Delete event'));
    expect(fakes.api.convertToSharing).not.toHaveBeenCalled();
    expect(fakes.api.deleteEvent).not.toHaveBeenCalled();
    expect(onBack).not.toHaveBeenCalled();
  });

  it('a deletion asks, deletes and leaves the screen', async () => {
    const { user, onBack } = await renderLoaded();
    await user.click(button('Delete event'));
    expect(fakes.confirmAction).toHaveBeenCalledWith(
      'Permanently delete this event and its uploaded previews on the server? Your original photos are NOT affected.',
      expect.objectContaining({ title: 'Delete event', okLabel: 'Delete' }),
    );
    await waitFor(() => expect(onBack).toHaveBeenCalledTimes(1));
    expect(fakes.api.deleteEvent).toHaveBeenCalledWith('ann-bo');
  });

  it('a deletion the service refuses shows its message and stays', async () => {
    fakes.api.deleteEvent.mockImplementationOnce(async () => {
      throw new Error('Event is locked');
    });
    const { user, onBack, container } = await renderLoaded();
    await user.click(button('Delete event'));
    await waitFor(() => expect(errorAlert(container)).toHaveTextContent('Event is locked'));
    expect(fakes.toast.error).toHaveBeenCalledWith('Event is locked');
    expect(onBack).not.toHaveBeenCalled();
    expect(screen.getByRole('heading', { name: /Ann & Bo/ })).toBeInTheDocument();
  });

  it('an earlier error stays until the reload after a success', async () => {
    fakes.api.reopen.mockImplementationOnce(async () => {
      throw new Error('first try failed');
    });
    const { user, container } = await renderLoaded(eventOf({ status: 'submitted' }));
    await user.click(button('Reopen for client'));
    await waitFor(() => expect(errorAlert(container)).not.toBeNull());
    const second = deferred();
    fakes.api.reopen.mockImplementationOnce(() => second.promise);
    await user.click(button('Reopen for client'));
    await screen.findByText('Reopening…');
    expect(errorAlert(container)).toHaveTextContent('first try failed');
    await act(async () => second.resolve({}));
    await waitFor(() => expect(errorAlert(container)).toBeNull());
  });
});

describe('notices', () => {
  it('each notice starts its own 3 s timer, which empties whatever shows', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: async () => undefined } });
    serveEvents(eventOf());
    const { container } = render(<EventDetailScreen slug="ann-bo" photographer={studioOne} onBack={vi.fn()} />);
    await act(async () => {});

    await act(async () => fireEvent.click(button('Copy link')));
    expect(okAlert(container)).toHaveTextContent('Link copied.');
    await act(async () => vi.advanceTimersByTime(1000));
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: async () => Promise.reject(new Error('no')) } });
    await act(async () => fireEvent.click(button('Copy link')));
    expect(okAlert(container)).toHaveTextContent('Copy failed.');

    await act(async () => vi.advanceTimersByTime(1999));
    expect(okAlert(container)).toHaveTextContent('Copy failed.');
    await act(async () => vi.advanceTimersByTime(1));
    expect(okAlert(container)).toBeNull();
  });
});

describe('header', () => {
  it('"← Dashboard" stays usable while busy', async () => {
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.png');
    fakes.compressCoverTemp.mockImplementationOnce(() => new Promise(() => {}));
    const { user, onBack } = await renderLoaded();
    await user.click(button('Add cover image'));
    await screen.findByText('Uploading cover…');
    await user.click(button('← Dashboard'));
    expect(onBack).toHaveBeenCalledTimes(1);
    expect(onBack).toHaveBeenCalledWith();
  });
});

describe('another slug while the screen stays', () => {
  const bea = eventOf({ eventSlug: 'bea', title: 'Bea', clientName: 'Bea', galleryPw: 'pw-bea', suggestedDeliveryCount: 80 });

  // Hands the screen the slug "bea" and waits for its details.
  async function showBea(rerender, onBack) {
    serveEvents(bea);
    rerender(<EventDetailScreen slug="bea" photographer={studioOne} onBack={onBack} />);
    await screen.findByRole('heading', { name: /^Bea/ });
  }

  it.each([
    ['answers', (late) => late.resolve({ event: eventOf({ galleryPw: 'pw-ann-late' }) })],
    ['fails', (late) => late.reject(new Error('Event not found'))],
  ])('a reload of the earlier event that %s late changes nothing', async (_name, settle) => {
    const { rerender, user, container, onBack } = await renderLoaded(eventOf({ status: 'submitted' }));
    const late = deferred();
    fakes.api.getEvent.mockImplementationOnce(() => late.promise);
    await user.click(button('Reopen for client'));
    await waitFor(() => expect(fakes.api.getEvent).toHaveBeenCalledTimes(2));
    await showBea(rerender, onBack);
    fakes.toast.error.mockClear();

    await act(async () => settle(late));
    expect(screen.getByRole('heading', { name: /^Bea/ })).toBeInTheDocument();
    expect(within(panel('Share with client')).getByText('pw-bea')).toBeInTheDocument();
    expect(screen.getByText('http://127.0.0.1:3000/studio-one/gallery/bea')).toBeInTheDocument();
    expect(screen.queryByText('pw-ann-late')).toBeNull();
    expect(errorAlert(container)).toBeNull();
    expect(fakes.toast.error).not.toHaveBeenCalled();
    await user.click(button('Edit details'));
    expect(screen.getByLabelText('Title')).toHaveValue('Bea');
  });

  const fetchAnswer = { ok: true, status: 200, arrayBuffer: async () => new Uint8Array([1]).buffer };
  // what is under way, the event, how its answer is held back, how it starts, how it ends,
  // the toast that still tells the outcome (kind, text)
  it.each([
    ['a save', eventOf(), () => fakes.api.updateEvent,
      async (user) => {
        await user.click(button('Edit details'));
        await user.click(button('Save'));
      },
      (d) => d.resolve({}), ['success', 'Details saved.']],
    ['a refused save', eventOf(), () => fakes.api.updateEvent,
      async (user) => {
        await user.click(button('Edit details'));
        await user.click(button('Save'));
      },
      (d) => d.reject(new Error('Title too long')), ['error', 'Title too long']],
    ['a reopening', eventOf({ status: 'submitted' }), () => fakes.api.reopen,
      (user) => user.click(button('Reopen for client')), (d) => d.resolve({}), ['success', 'Reopened for the client.']],
    ['a refused conversion', eventOf(), () => fakes.api.convertToSharing,
      (user) => user.click(button('Convert to sharing')), (d) => d.reject(new Error('Already submitted')),
      ['error', 'Already submitted']],
    ['a deletion', eventOf(), () => fakes.api.deleteEvent,
      (user) => user.click(button('Delete event')), (d) => d.resolve({}), null],
    ['a cover change', eventOf(), () => fakes.uploadTempFiles,
      (user) => {
        fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.png');
        return user.click(button('Add cover image'));
      },
      (d) => d.resolve(), ['success', 'Cover updated.']],
    ['a report download', eventOf({ hasReport: true }), () => globalThis.fetch,
      (user) => {
        fakes.saveBytesAs.mockImplementationOnce(async (name) => `/home/u/${name}`);
        return user.click(button('Download CSV'));
      },
      (d) => d.resolve(fetchAnswer), ['success', 'Saved to /home/u/ann-bo-deletion-report.csv']],
  ])('%s for the earlier event ends off screen', async (_name, event, held, begin, settle, told) => {
    const { rerender, user, container, onBack } = await renderLoaded(event);
    const answer = deferred();
    held().mockImplementationOnce(() => answer.promise);
    await begin(user);
    await waitFor(() => expect(held()).toHaveBeenCalled());
    await showBea(rerender, onBack);

    await act(async () => settle(answer));
    await act(async () => {});
    expect(screen.getByRole('heading', { name: /^Bea/ })).toBeInTheDocument();
    expect(container.querySelector('.alert')).toBeNull();
    expect(onBack).not.toHaveBeenCalled();
    expect(fakes.journal.filter(([n]) => n === 'getEvent')).toEqual([['getEvent', 'ann-bo'], ['getEvent', 'bea']]);
    if (told) expect(fakes.toast[told[0]]).toHaveBeenCalledWith(told[1]);
  });

  it('a cover change for the earlier event still sets that event\'s cover and removes its temp folder', async () => {
    const { rerender, user, onBack } = await renderLoaded();
    const upload = deferred();
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.png');
    fakes.uploadTempFiles.mockImplementationOnce(() => upload.promise);
    await user.click(button('Add cover image'));
    await waitFor(() => expect(fakes.uploadTempFiles).toHaveBeenCalledWith('/tmp/brindle_cover_1', ['cover.webp'], 'ann-bo'));
    await showBea(rerender, onBack);

    await act(async () => upload.resolve());
    await waitFor(() => expect(fakes.deleteTemp).toHaveBeenCalledWith('/tmp/brindle_cover_1'));
    expect(fakes.api.updateEvent).toHaveBeenCalledWith('ann-bo', { coverImage: 'cover.webp' });
  });

  it.each([
    ['arrives', (load) => load.resolve({ event: bea })],
    ['fails', (load) => load.reject(new Error('Request failed (502)'))],
  ])('closes the form and clears the busy text and the notice; when the new event %s, no details of the old one reach it', async (name, settle) => {
    const { rerender, user, container, onBack } = await renderLoaded();
    vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue(undefined);
    await user.click(button('Copy link'));
    await waitFor(() => expect(okAlert(container)).toHaveTextContent('Link copied.'));
    fakes.pickBannerImage.mockImplementationOnce(async () => '/pics/c.png');
    fakes.compressCoverTemp.mockImplementationOnce(() => new Promise(() => {}));
    await user.click(button('Add cover image'));
    await screen.findByText('Uploading cover…');
    await user.click(button('Edit details'));
    await user.type(screen.getByLabelText('Client name'), ' Smith');

    const beaLoad = deferred();
    fakes.api.getEvent.mockImplementationOnce(() => beaLoad.promise);
    rerender(<EventDetailScreen slug="bea" photographer={studioOne} onBack={onBack} />);
    expect(maybeButton('Save')).toBeNull();
    expect(screen.queryByText('Uploading cover…')).toBeNull();
    expect(okAlert(container)).toBeNull();
    expect(button('Add cover image')).toBeDisabled();
    expect(button('Edit details')).toBeDisabled();
    expect(button('Share on WhatsApp')).toBeDisabled();

    await act(async () => settle(beaLoad));
    if (name === 'fails') {
      expect(errorAlert(container)).toHaveTextContent('Request failed (502)');
      expect(button('Edit details')).toBeDisabled();
      expect(button('Share on WhatsApp')).toBeDisabled();
      expect(fakes.api.updateEvent).not.toHaveBeenCalled();
      return;
    }
    // The earlier event's cover change no longer holds the buttons.
    expect(button('Add cover image')).toBeEnabled();
    await user.click(button('Share on WhatsApp'));
    expect(new URL(fakes.openExternal.mock.calls[0][0]).searchParams.get('text')).toBe(
      'Bea\nView your gallery: http://127.0.0.1:3000/studio-one/gallery/bea\nPassword: pw-bea',
    );
    await user.click(button('Edit details'));
    expect(screen.getByLabelText('Client name')).toHaveValue('Bea');
    await user.click(button('Save'));
    await waitFor(() =>
      expect(fakes.api.updateEvent).toHaveBeenCalledWith('bea', {
        title: 'Bea',
        clientName: 'Bea',
        password: 'pw-bea',
        suggestedDeliveryCount: 80,
      }),
    );
  });
});

describe('while the details on show are not the shown slug\'s event', () => {
  const submitted = { status: 'submitted', hasReport: true, coverImage: 'cover.webp' };
  const beaOver = { eventSlug: 'bea', title: 'Bea', clientName: 'Bea', galleryPw: 'pw-bea' };
  const reportAnswer = { ok: true, status: 200, arrayBuffer: async () => new Uint8Array([1]).buffer };

  // Everything a button could set off about some event: the calls of the journal, report
  // requests, the chat link, and the questions and the image dialog asked on its behalf.
  const setOff = () => ({
    calls: fakes.journal.filter(([name]) => name !== 'getEvent'),
    requests: globalThis.fetch.mock.calls.map(([url]) => url),
    opened: fakes.openExternal.mock.calls.map(([url]) => url),
    asked: [...fakes.confirmAction.mock.calls, ...fakes.pickBannerImage.mock.calls],
  });
  const nothingSetOff = { calls: [], requests: [], opened: [], asked: [] };

  // The click handler React holds for a button, called as if the button had been left enabled.
  const clickHandlerOf = (element) => element[Object.keys(element).find((key) => key.startsWith('__reactProps'))].onClick;

  // Hands the screen the slug "bea" while "ann-bo" is shown; its load stays pending.
  async function switchToBea(rerender, onBack) {
    const beaLoad = deferred();
    fakes.api.getEvent.mockImplementationOnce(async (slug) => {
      fakes.journal.push(['getEvent', slug]);
      return beaLoad.promise;
    });
    rerender(<EventDetailScreen slug="bea" photographer={studioOne} onBack={onBack} />);
    await waitFor(() => expect(fakes.api.getEvent).toHaveBeenLastCalledWith('bea'));
    return beaLoad;
  }

  const inPanel = (heading, label) => within(panel(heading)).getByRole('button', { name: label });
  // button, the panel it sits in, what the earlier event is, what the button does once "bea" has arrived
  const actionButtons = [
    ['Reopen for client', 'Client already submitted', submitted, () => expect(fakes.journal).toContainEqual(['reopen', 'bea'])],
    ['Convert to sharing', 'Client already submitted', submitted,
      () => expect(fakes.journal).toContainEqual(['convertToSharing', 'bea'])],
    ['Convert to sharing', 'Manage', {}, () => expect(fakes.journal).toContainEqual(['convertToSharing', 'bea'])],
    ['Convert to selection', 'Manage', { mode: 'sharing' },
      () => expect(fakes.journal).toContainEqual(['convertToSelection', 'bea'])],
    ['Change cover', 'Manage', submitted, () => {
      expect(fakes.journal).toContainEqual(['uploadTempFiles', '/tmp/brindle_cover_1', ['cover.webp'], 'bea']);
      expect(fakes.journal).toContainEqual(['updateEvent', 'bea', { coverImage: 'cover.webp' }]);
    }],
    ['Delete event', 'Manage', submitted, () => expect(fakes.journal).toContainEqual(['deleteEvent', 'bea'])],
    ['Download CSV', 'Client submission', submitted,
      () => expect(setOff().requests).toEqual(['http://127.0.0.1:3000/api/events/bea/report.csv'])],
    ['Download PDF', 'Client submission', submitted,
      () => expect(setOff().requests).toEqual(['http://127.0.0.1:3000/api/events/bea/report.pdf'])],
    ['Edit details', 'Manage', submitted, async (user) => {
      await user.click(button('Save'));
      await waitFor(() =>
        expect(fakes.journal).toContainEqual(['updateEvent', 'bea', { title: 'Bea', clientName: 'Bea', password: 'pw-bea', suggestedDeliveryCount: 120 }]),
      );
    }],
    ['Share on WhatsApp', 'Share with client', submitted, () =>
      expect(new URL(setOff().opened[0]).searchParams.get('text')).toBe(
        'Bea\nView your gallery: http://127.0.0.1:3000/studio-one/gallery/bea\nPassword: pw-bea',
      )],
  ];

  describe.each([
    ['is still loading', () => {}],
    ['failed to load', (load) => load.reject(new Error('Bad gateway'))],
  ])('and the shown slug\'s event %s', (state, settle) => {
    it.each(actionButtons)('"%s" in "%s" is disabled and reaches no event', async (label, heading, over, actsOnBea) => {
      const { rerender, user, container, onBack } = await renderLoaded(eventOf(over));
      fakes.pickBannerImage.mockImplementation(async () => '/pics/c.png');
      fakes.saveBytesAs.mockImplementation(async (name) => `/home/u/${name}`);
      vi.stubGlobal('fetch', vi.fn(async () => reportAnswer));
      const beaLoad = await switchToBea(rerender, onBack);
      await act(async () => settle(beaLoad));
      if (state === 'failed to load') expect(errorAlert(container)).toHaveTextContent('Bad gateway');

      // The earlier event's details stay on show, and nothing on screen acts on any event.
      expect(screen.getByRole('heading', { name: /Ann & Bo/ })).toBeInTheDocument();
      const shown = inPanel(heading, label);
      expect(shown).toBeDisabled();
      await user.click(shown);
      await act(async () => clickHandlerOf(shown)());
      expect(setOff()).toEqual(nothingSetOff);
      expect(maybeButton('Save')).toBeNull();
      expect(onBack).not.toHaveBeenCalled();
      expect(button('← Dashboard')).toBeEnabled();
      expect(button('Copy link')).toBeEnabled();
      if (state === 'failed to load') return;

      serveEvents(eventOf({ ...over, ...beaOver }));
      await act(async () => beaLoad.resolve({ event: eventOf({ ...over, ...beaOver }) }));
      await screen.findByRole('heading', { name: /^Bea/ });
      await user.click(inPanel(heading, label));
      await waitFor(() => actsOnBea(user));
      for (const call of setOff().calls) expect(call).not.toContain('ann-bo');
    });

    it('"Copy link" copies the shown slug\'s link and "← Dashboard" leaves', async () => {
      const { rerender, user, onBack } = await renderLoaded();
      const written = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue(undefined);
      const beaLoad = await switchToBea(rerender, onBack);
      await act(async () => settle(beaLoad));
      await user.click(button('Copy link'));
      expect(written).toHaveBeenCalledWith('http://127.0.0.1:3000/studio-one/gallery/bea');
      await user.click(button('← Dashboard'));
      expect(onBack).toHaveBeenCalledTimes(1);
    });
  });
});
