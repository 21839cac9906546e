import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import DashboardScreen from './DashboardScreen.jsx';
import Toaster from './Toaster.jsx';
import { deferred, resetServiceDoubles } from '../test/serviceDoubles.js';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const { api } = services;

const event = (slug, fields = {}) => ({
  eventSlug: slug,
  title: `Event ${slug}`,
  mode: 'selection',
  status: 'open',
  totalPhotos: 10,
  hasReport: false,
  deletedCount: 0,
  remainingCount: 0,
  ...fields,
});

const sample = [
  event('wedding', { status: 'open', totalPhotos: 50 }),
  event('gala', { status: 'submitted', hasReport: true, deletedCount: 3, remainingCount: 47 }),
  event('portrait', { status: 'files_moved', mode: 'sharing' }),
  event('odd', { status: 'archived-somehow' }),
];

beforeEach(() => {
  resetServiceDoubles(services);
});

async function showDashboard({ meInfo = { eventCount: 1, maxEvents: 5, maxPhotosPerEvent: 1000 }, events = sample } = {}) {
  api.listEvents.mockResolvedValue({ events });
  const props = { meInfo, onNew: vi.fn(), onOpen: vi.fn(), onContact: vi.fn() };
  const user = userEvent.setup();
  render(<DashboardScreen {...props} />);
  await screen.findByRole('heading', { name: /My Events \(/ });
  return { user, ...props };
}

const tileTitles = () => [...document.querySelectorAll('.tile-title')].map((node) => node.textContent);
const tileOf = (title) => screen.getByText(title).closest('.tile');

describe('DashboardScreen', () => {
  it('shows "Loading…" until the list arrives, then the count of all events', async () => {
    const answer = deferred();
    api.listEvents.mockReturnValue(answer.promise);
    render(<DashboardScreen meInfo={{ eventCount: 0, maxEvents: 1 }} onNew={vi.fn()} onOpen={vi.fn()} onContact={vi.fn()} />);
    expect(screen.getByText('Loading…')).toBeInTheDocument();
    expect(screen.getByRole('heading')).toHaveTextContent(/^My Events$/);

    await act(async () => answer.resolve({ events: sample }));
    expect(screen.getByRole('heading')).toHaveTextContent('My Events (4)');
    expect(screen.queryByText('Loading…')).toBeNull();
  });

  it('draws each tile with its figures line and badges', async () => {
    await showDashboard();
    const expected = {
      'Event wedding': ['50 photos', ['Awaiting client']],
      'Event gala': ['3 deleted · 47 to deliver', ['Client submitted']],
      'Event portrait': ['10 photos', ['Files sorted', 'Sharing']],
      'Event odd': ['10 photos', ['Awaiting client']],
    };
    for (const [title, [figures, badges]] of Object.entries(expected)) {
      const tile = tileOf(title);
      expect(within(tile).getByText(figures)).toHaveClass('tile-meta');
      expect([...tile.querySelectorAll('.badge')].map((b) => b.textContent)).toEqual(badges);
    }
    expect(within(tileOf('Event gala')).getByText('Client submitted')).toHaveClass('badge', 'badge--sub');
    expect(within(tileOf('Event odd')).getByText('Awaiting client')).toHaveClass('badge--wait');
    expect(within(tileOf('Event portrait')).getByText('Sharing')).toHaveClass('badge', 'badge--share');
  });

  it.each([
    ['All', ['Event wedding', 'Event gala', 'Event portrait', 'Event odd']],
    ['Pending', ['Event wedding', 'Event odd']],
    ['Completed', ['Event gala', 'Event portrait']],
  ])('filter %s keeps its events in the service order without reloading', async (label, titles) => {
    const { user } = await showDashboard();
    await user.click(screen.getByRole('button', { name: label }));
    expect(tileTitles()).toEqual(titles);
    expect(screen.getByRole('button', { name: label })).toHaveClass('fbtn', 'active');
    expect(document.querySelectorAll('.fbtn.active')).toHaveLength(1);
    expect(api.listEvents).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('heading')).toHaveTextContent('My Events (4)');
  });

  it.each([
    ['Completed', [event('a'), event('b', { status: 'weird' })], 'No completed events.'],
    ['Pending', [event('c', { status: 'submitted' })], 'No pending events.'],
  ])('says so when the %s filter keeps nothing', async (label, events, text) => {
    const { user } = await showDashboard({ events });
    await user.click(screen.getByRole('button', { name: label }));
    expect(screen.getByText(text)).toHaveClass('panel');
    expect(tileTitles()).toEqual([]);
  });

  it('shows the empty panel for an empty list', async () => {
    await showDashboard({ events: [] });
    expect(screen.getByText('No events yet. Click “New Event” to create and upload one.')).toHaveClass('panel');
    expect(screen.getByRole('heading')).toHaveTextContent('My Events (0)');
  });

  it('shows a failed load inline and as a toast with the empty panel, and retries on refresh', async () => {
    api.listEvents.mockRejectedValueOnce(new Error('Request failed (503)'));
    const user = userEvent.setup();
    render(
      <>
        <DashboardScreen meInfo={{ eventCount: 0, maxEvents: 1 }} onNew={vi.fn()} onOpen={vi.fn()} onContact={vi.fn()} />
        <Toaster />
      </>,
    );

    expect(await screen.findByText('Request failed (503)', { selector: '.alert--err' })).toBeInTheDocument();
    expect(screen.getByText('No events yet.', { exact: false })).toBeInTheDocument();
    await screen.findByText('Request failed (503)', { selector: '.toast__msg' });

    api.listEvents.mockResolvedValueOnce({ events: sample });
    await user.click(screen.getByRole('button', { name: '↻ Refresh' }));
    await waitFor(() => expect(tileTitles()).toHaveLength(4));
    expect(screen.queryByText('Request failed (503)', { selector: '.alert--err' })).toBeNull();
  });

  it('opens a tile by its slug', async () => {
    const { user, onOpen } = await showDashboard();
    await user.click(tileOf('Event gala'));
    expect(onOpen).toHaveBeenCalledWith('gala');
  });

  describe('new event and the plan limit', () => {
    it.each([
      ['one event left', { eventCount: 4, maxEvents: 5 }],
      ['a missing count', { maxEvents: 2 }],
    ])('starts a new event with %s', async (_, meInfo) => {
      const { user, onNew } = await showDashboard({ meInfo });
      await user.click(screen.getByRole('button', { name: '+ New Event' }));
      expect(onNew).toHaveBeenCalledTimes(1);
      expect(screen.queryByRole('dialog')).toBeNull();
    });

    it.each([
      ['all events used', { eventCount: 5, maxEvents: 5 }, '5'],
      ['more events than allowed', { eventCount: 7, maxEvents: 5 }, '5'],
    ])('opens the limit dialog instead with %s', async (_, meInfo, shownMax) => {
      const { user, onNew, onContact } = await showDashboard({ meInfo });
      await user.click(screen.getByRole('button', { name: '+ New Event' }));
      expect(onNew).not.toHaveBeenCalled();

      const dialog = screen.getByRole('dialog');
      expect(within(dialog).getByRole('heading')).toHaveTextContent('Event limit reached');
      expect(dialog).toHaveTextContent(
        `You’ve used all ${shownMax} of your events. To create more, please contact your admin to raise your plan limit.`,
      );
      expect(within(dialog).getByText(shownMax).tagName).toBe('B');

      await user.click(within(dialog).getByRole('button', { name: 'Contact to increase' }));
      expect(screen.queryByRole('dialog')).toBeNull();
      expect(onContact).toHaveBeenCalledTimes(1);
    });

    it('closes the limit dialog by ✕, "Close" and the backdrop, but not by a click inside', async () => {
      const { user } = await showDashboard({ meInfo: { eventCount: 1, maxEvents: 1 } });
      const open = () => user.click(screen.getByRole('button', { name: '+ New Event' }));

      await open();
      await user.click(screen.getByText('You’ve used all', { exact: false }));
      expect(screen.getByRole('dialog')).toBeInTheDocument();
      await user.click(screen.getByRole('button', { name: '✕' }));
      expect(screen.queryByRole('dialog')).toBeNull();

      await open();
      await user.click(screen.getByRole('button', { name: 'Close' }));
      expect(screen.queryByRole('dialog')).toBeNull();

      await open();
      await user.click(document.querySelector('.modal-overlay'));
      expect(screen.queryByRole('dialog')).toBeNull();
    });
  });

  describe('advertisement requests', () => {
    it('fetches twice when shown and once more per filter, refresh and limit-dialog click', async () => {
      const { user } = await showDashboard({ meInfo: { eventCount: 1, maxEvents: 1 } });
      await waitFor(() => expect(api.adRandom).toHaveBeenCalledTimes(2));

      await user.click(screen.getByRole('button', { name: 'Pending' }));
      await waitFor(() => expect(api.adRandom).toHaveBeenCalledTimes(3));
      await user.click(screen.getByRole('button', { name: '↻ Refresh' }));
      await waitFor(() => expect(api.adRandom).toHaveBeenCalledTimes(4));
      await user.click(screen.getByRole('button', { name: '+ New Event' }));
      await waitFor(() => expect(api.adRandom).toHaveBeenCalledTimes(5));
      await act(async () => {});
      expect(api.adRandom).toHaveBeenCalledTimes(5);
    });
  });
});
