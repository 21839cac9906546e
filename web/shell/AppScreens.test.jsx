// App with its real screens: what happens between them, which a stand-in screen cannot show.
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import { deferred, resetServiceDoubles, studio } from '../test/serviceDoubles.js';
import App from './App.jsx';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const { api } = services;

const annBo = { eventSlug: 'ann-bo', title: 'Ann & Bo', clientName: 'Ann', galleryPw: 'pw-ann', mode: 'selection', status: 'open', totalPhotos: 12, uploadStatus: 'done' };
const bea = { eventSlug: 'bea', title: 'Bea', clientName: 'Bea', galleryPw: 'pw-bea', mode: 'selection', status: 'open', totalPhotos: 3, uploadStatus: 'done' };

beforeEach(() => {
  resetServiceDoubles(services);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  services.restoreSession.mockResolvedValue(studio);
  api.listEvents.mockResolvedValue({ events: [annBo] });
});
afterEach(() => {
  vi.restoreAllMocks();
});

const tabButton = (label) => screen.getByRole('button', { name: new RegExp(label) });
const galleryLink = (slug) => `http://127.0.0.1:3000/lumen/gallery/${slug}`;

// Starts a New Event flow for "Bea" whose compression waits, then leaves it for the event
// "Ann & Bo" on the dashboard. Answers the compression's deferred and Bea's pending load.
// Renders the program and fills in the New Event screen for "Bea", one photo, ready to start.
async function fillInBea() {
  const user = userEvent.setup();
  render(<App />);
  await user.click(await screen.findByRole('button', { name: '+ New Event' }));
  services.pickFolder.mockResolvedValueOnce('/shoots/bea');
  services.scanAlbums.mockResolvedValueOnce({ albums: [{ album: 'A', count: 1 }], total: 1, has_temp: false, conflicts: [] });
  await user.click(screen.getByRole('button', { name: '📁 Choose folder…' }));
  await user.type(screen.getByLabelText('Event title *'), 'Bea');
  return user;
}

async function leaveFlowRunningForAnnBo() {
  const user = await fillInBea();
  const compression = deferred();
  services.compressEvent.mockReturnValueOnce(compression.promise);
  await user.click(screen.getByRole('button', { name: 'Start upload' }));
  await screen.findByText('Preparing (compressing to WebP)…');

  await user.click(tabButton('Create & Upload'));
  api.getEvent.mockImplementation(async (slug) => {
    if (slug === 'ann-bo') return { event: annBo };
    throw new Error('Event not found');
  });
  await user.click(await screen.findByRole('button', { name: /Ann & Bo/ }));
  await screen.findByRole('heading', { name: /Ann & Bo/ });

  const beaLoad = deferred();
  api.getEvent.mockImplementation((slug) => (slug === 'bea' ? beaLoad.promise : Promise.resolve({ event: annBo })));
  await act(async () => compression.resolve({ relpaths: ['A/a_thumb.webp', 'A/a_view.webp', '_dims.json'], total: 1 }));
  await waitFor(() => expect(api.getEvent).toHaveBeenCalledWith('bea'));
  return { user, beaLoad };
}

describe('a New Event flow that finishes while another event is open', () => {
  it('keeps the open event on screen beside the new gallery link until the new event arrives', async () => {
    const { beaLoad } = await leaveFlowRunningForAnnBo();

    expect(screen.queryByText('Loading…')).toBeNull();
    expect(screen.getByRole('heading', { name: /Ann & Bo/ })).toBeInTheDocument();
    expect(screen.getByText(galleryLink('bea'))).toBeInTheDocument();
    expect(screen.getByText('pw-ann')).toBeInTheDocument();

    await act(async () => beaLoad.resolve({ event: bea }));
    expect(screen.getByRole('heading', { name: /Bea/ })).toBeInTheDocument();
    expect(screen.getByText('pw-bea')).toBeInTheDocument();
  });

  it('keeps the open event with the error alert when the new event cannot be loaded', async () => {
    const { beaLoad } = await leaveFlowRunningForAnnBo();

    await act(async () => beaLoad.reject(new Error('Request failed (502)')));
    const alert = await screen.findByText('Request failed (502)', { selector: '.alert--err' });
    expect(alert).toBeInTheDocument();
    const share = screen.getByRole('heading', { name: 'Share with client' }).closest('.panel');
    expect(within(share).getByText(galleryLink('bea'))).toBeInTheDocument();
    expect(within(share).getByText('pw-ann')).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: /Ann & Bo/ })).toBeInTheDocument();
  });
});

describe('a New Event flow that finishes while its own event is open', () => {
  const beaUploading = { ...bea, totalPhotos: 1, uploadStatus: 'uploading' };
  const beaComplete = { ...bea, totalPhotos: 1, uploadStatus: 'complete' };
  const photosLine = () => screen.getByText('Photos').nextSibling.textContent;

  // Starts "Bea" and holds its finalize; meanwhile Bea is opened from the dashboard, and its
  // page shows the upload still running. Gives the finalize's deferred.
  async function openOwnEventWhileFinalizing() {
    const user = await fillInBea();
    const finalize = deferred();
    api.finalize.mockReturnValueOnce(finalize.promise);
    await user.click(screen.getByRole('button', { name: 'Start upload' }));
    await screen.findByText('Finishing…');

    api.listEvents.mockResolvedValue({ events: [beaUploading, annBo] });
    await user.click(tabButton('Create & Upload'));
    api.getEvent.mockImplementation(async (slug) => ({ event: slug === 'bea' ? beaUploading : annBo }));
    await user.click(await screen.findByRole('button', { name: /Bea/ }));
    await screen.findByRole('heading', { name: /Bea/ });
    expect(photosLine()).toBe('1 uploaded · uploading');
    return { user, finalize };
  }

  it('loads the event again when the flow hands its slug over, and shows what the service says now', async () => {
    const { finalize } = await openOwnEventWhileFinalizing();
    const loadsBefore = api.getEvent.mock.calls.length;
    api.getEvent.mockImplementation(async (slug) => ({ event: slug === 'bea' ? beaComplete : annBo }));

    await act(async () => finalize.resolve({}));
    await waitFor(() => expect(photosLine()).toBe('1 uploaded · complete'));
    expect(api.getEvent.mock.calls.slice(loadsBefore)).toEqual([['bea']]);
    expect(screen.getByRole('heading', { name: /Bea/ })).toBeInTheDocument();
  });

  it('keeps the details shown with the error alert when that load fails, and they still act on the event', async () => {
    const { user, finalize } = await openOwnEventWhileFinalizing();
    api.getEvent.mockImplementation(async () => {
      throw new Error('Request failed (502)');
    });

    await act(async () => finalize.resolve({}));
    await screen.findByText('Request failed (502)', { selector: '.alert--err' });
    expect(services.toast.error).toHaveBeenCalledWith('Request failed (502)');
    expect(photosLine()).toBe('1 uploaded · uploading');
    // The details on show are still this slug's event.
    await user.click(screen.getByRole('button', { name: 'Edit details' }));
    expect(screen.getByLabelText('Title')).toHaveValue('Bea');
  });

  it('drops an answer that comes after another event was opened', async () => {
    const { user, finalize } = await openOwnEventWhileFinalizing();
    const reload = deferred();
    api.getEvent.mockReset();
    api.getEvent.mockImplementation((slug) => (slug === 'bea' ? reload.promise : Promise.resolve({ event: annBo })));
    await act(async () => finalize.resolve({}));
    await waitFor(() => expect(api.getEvent.mock.calls).toEqual([['bea']]));

    await user.click(tabButton('Create & Upload'));
    await user.click(await screen.findByRole('button', { name: /Ann & Bo/ }));
    await screen.findByRole('heading', { name: /Ann & Bo/ });
    await act(async () => reload.resolve({ event: beaComplete }));
    expect(screen.getByRole('heading', { name: /Ann & Bo/ })).toBeInTheDocument();
    expect(photosLine()).toBe('12 uploaded · done');
  });
});
