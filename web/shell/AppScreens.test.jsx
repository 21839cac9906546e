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
async function leaveFlowRunningForAnnBo() {
  const user = userEvent.setup();
  render(<App />);
  await user.click(await screen.findByRole('button', { name: '+ New Event' }));

  services.pickFolder.mockResolvedValueOnce('/shoots/bea');
  services.scanAlbums.mockResolvedValueOnce({ albums: [{ album: 'A', count: 1 }], total: 1, has_temp: false, conflicts: [] });
  await user.click(screen.getByRole('button', { name: '📁 Choose folder…' }));
  await user.type(screen.getByLabelText('Event title *'), 'Bea');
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
