import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import App from './App.jsx';
import { deferred, resetServiceDoubles, studio } from '../test/serviceDoubles.js';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

// The other screens stand in with their props on show, so the root's wiring can be read.
vi.mock('../events/NewEventScreen.jsx', () => ({
  default: ({ meInfo, onDone, onCancel }) => (
    <div data-testid="new-event">
      <span data-testid="new-event-plan">{JSON.stringify(meInfo)}</span>
      <button onClick={() => onDone('fresh-event')}>finish new</button>
      <button onClick={onCancel}>cancel new</button>
    </div>
  ),
}));
vi.mock('../events/EventDetailScreen.jsx', () => ({
  default: ({ slug, photographer, onBack }) => (
    <div data-testid="event-detail">
      detail of {slug} for {photographer.studioName}
      <button onClick={onBack}>back to dashboard</button>
    </div>
  ),
}));
vi.mock('../extract/ExtractDeletedScreen.jsx', () => ({
  default: () => <div data-testid="extract">Extract Deleted</div>,
}));

const { api, restoreSession, signIn, signOut, openExternal, appVersionOrEmpty, collectDeviceInfo } = services;

const events = [
  { eventSlug: 'gala', title: 'Gala', status: 'open', totalPhotos: 12, mode: 'selection' },
  { eventSlug: 'beach', title: 'Beach', status: 'submitted', totalPhotos: 40, mode: 'sharing' },
];

beforeEach(() => {
  resetServiceDoubles(services);
  api.listEvents.mockResolvedValue({ events });
});

async function startSignedIn() {
  restoreSession.mockResolvedValue(studio);
  const user = userEvent.setup();
  render(<App />);
  await screen.findByText('Lumen Studio');
  await act(async () => {});
  return user;
}

const planLine = () => document.querySelector('.uplan').textContent;
const tabButton = (label) => screen.getByRole('button', { name: new RegExp(label) });

describe('App start', () => {
  it('shows only "Loading…" while the session is restored, then the sign-in screen', async () => {
    const restore = deferred();
    restoreSession.mockReturnValue(restore.promise);
    render(<App />);
    expect(screen.getByText('Loading…')).toHaveClass('muted');
    expect(screen.queryByRole('button')).toBeNull();

    await act(async () => restore.resolve(null));
    expect(screen.getByRole('heading', { name: 'Sign in' })).toBeInTheDocument();
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(api.me).not.toHaveBeenCalled();
  });

  it('shows the shell for a restored session, with plan figures, device report and update check', async () => {
    await startSignedIn();
    expect(screen.getByText('● Connected')).toHaveClass('conn', 'conn--ok');
    expect(planLine()).toBe('3 / 10 events · 7 left');
    expect(collectDeviceInfo).toHaveBeenCalledTimes(1);
    expect(api.deviceInfo).toHaveBeenCalledWith({ hostname: '', platform: 'linux', tz: 'UTC', appVersion: '2.0.0' });
    expect(api.appVersion).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('heading', { name: /My Events/ })).toBeInTheDocument();
  });

  it('shows the previous figures until the plan answers', async () => {
    const me = deferred();
    api.me.mockReturnValue(me.promise);
    restoreSession.mockResolvedValue(studio);
    render(<App />);
    await screen.findByText('Lumen Studio');
    expect(planLine()).toBe('0 / 1 events · 1 left');
    await act(async () => me.resolve({ photographer: studio, eventCount: 9 }));
    expect(planLine()).toBe('9 / 10 events · 1 left');
  });

  it('keeps the shell when the device report and update check fail', async () => {
    api.deviceInfo.mockRejectedValue(new Error('Request failed (500)'));
    api.appVersion.mockRejectedValue(new TypeError('Load failed'));
    await startSignedIn();
    expect(document.querySelector('.update-bar')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('plan line', () => {
  it.each([
    ['full figures', { photographer: { ...studio, maxEvents: 10 }, eventCount: 3 }, '3 / 10 events · 7 left'],
    ['a zero limit', { photographer: { ...studio, maxEvents: 0 }, eventCount: 0 }, '0 / 1 events · 1 left'],
    ['missing figures', { photographer: { studioName: 'Lumen Studio' } }, '0 / 1 events · 1 left'],
    ['more events than allowed', { photographer: { ...studio, maxEvents: 2 }, eventCount: 5 }, '5 / 2 events · 0 left'],
    ['a failed request', new Error('Request failed (401)'), '0 / 1 events · 1 left'],
  ])('reads right with %s', async (_, answer, line) => {
    if (answer instanceof Error) api.me.mockRejectedValue(answer);
    else api.me.mockResolvedValue(answer);
    await startSignedIn();
    expect(planLine()).toBe(line);
  });

  it.each([
    ['given', 800, 800],
    ['zero', 0, 1000],
    ['missing', undefined, 1000],
  ])('hands the New Event screen the photo limit when %s', async (_, maxPhotosPerEvent, expected) => {
    api.me.mockResolvedValue({ photographer: { ...studio, maxPhotosPerEvent }, eventCount: 1 });
    const user = await startSignedIn();
    await user.click(screen.getByRole('button', { name: '+ New Event' }));
    expect(JSON.parse(screen.getByTestId('new-event-plan').textContent)).toEqual({
      eventCount: 1,
      maxEvents: 10,
      maxPhotosPerEvent: expected,
    });
  });
});

describe('update bar', () => {
  it.each([
    ['the same version', '2.0.0', { version: '2.0.0', url: 'https://get.example.test' }, false],
    ['a newer version', '2.0.0', { version: '2.1.0', url: 'https://get.example.test' }, true],
    ['an older version', '2.0.0', { version: '1.9.9', url: 'https://get.example.test' }, true],
    ['a version without url', '2.0.0', { version: '2.1.0', url: '' }, false],
    ['an empty version', '2.0.0', { version: '', url: 'https://get.example.test' }, false],
    ['any version when the running one is unknown', '', { version: '2.0.0', url: 'https://get.example.test' }, true],
  ])('with %s: shown %s', async (_, running, answer, shown) => {
    appVersionOrEmpty.mockResolvedValue(running);
    api.appVersion.mockResolvedValue(answer);
    await startSignedIn();
    expect(document.querySelector('.update-bar') !== null).toBe(shown);
  });

  it('names the version and notes, opens the download and stays, hides on "Later"', async () => {
    api.appVersion.mockResolvedValue({ version: '2.1.0', url: 'https://get.example.test/2.1.0', notes: 'Faster uploads' });
    const user = await startSignedIn();
    const bar = document.querySelector('.update-bar');
    expect(bar).toHaveTextContent('Update available: v2.1.0 — Faster uploads');

    await user.click(within(bar).getByRole('button', { name: 'Download & install' }));
    expect(openExternal).toHaveBeenCalledWith('https://get.example.test/2.1.0');
    expect(document.querySelector('.update-bar')).not.toBeNull();

    await user.click(within(bar).getByRole('button', { name: 'Later' }));
    expect(document.querySelector('.update-bar')).toBeNull();
  });

  it('leaves out the dash without notes', async () => {
    api.appVersion.mockResolvedValue({ version: '3.0.0', url: 'https://get.example.test' });
    await startSignedIn();
    expect(document.querySelector('.update-bar span').textContent).toBe('Update available: v3.0.0');
  });

  it('comes back after "Later" only with the next sign-in', async () => {
    api.appVersion.mockResolvedValue({ version: '2.1.0', url: 'https://get.example.test' });
    signIn.mockResolvedValue(studio);
    const user = await startSignedIn();
    await user.click(screen.getByRole('button', { name: 'Later' }));
    await user.click(tabButton('Extract Deleted'));
    await user.click(tabButton('Create & Upload'));
    expect(document.querySelector('.update-bar')).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    await user.type(await screen.findByLabelText('Email'), 'a@b.test');
    await user.type(screen.getByLabelText('Password'), 'pw');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    await waitFor(() => expect(document.querySelector('.update-bar')).not.toBeNull());
  });
});

describe('tabs and views', () => {
  it('marks the current tab and shows only its screen', async () => {
    const user = await startSignedIn();
    expect(tabButton('Create & Upload')).toHaveClass('tab', 'active');
    expect(tabButton('Create & Upload')).toHaveTextContent('TAB 1☁️ Create & Upload');
    expect(tabButton('Extract Deleted')).toHaveTextContent('TAB 2🗂️ Extract Deleted');
    expect(tabButton('Extract Deleted')).not.toHaveClass('active');

    await user.click(tabButton('Extract Deleted'));
    expect(tabButton('Extract Deleted')).toHaveClass('active');
    expect(screen.getByTestId('extract')).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: /My Events/ })).toBeNull();
  });

  it('opens a tile and returns to the dashboard with TAB 1, reloading the plan and the list', async () => {
    const user = await startSignedIn();
    await user.click(await screen.findByText('Gala'));
    expect(screen.getByTestId('event-detail')).toHaveTextContent('detail of gala for Lumen Studio');
    expect(screen.queryByRole('heading', { name: /My Events/ })).toBeNull();

    api.me.mockResolvedValue({ photographer: studio, eventCount: 4 });
    await user.click(tabButton('Create & Upload'));
    expect(await screen.findByRole('heading', { name: /My Events/ })).toBeInTheDocument();
    await waitFor(() => expect(planLine()).toBe('4 / 10 events · 6 left'));
    expect(api.listEvents).toHaveBeenCalledTimes(2);
  });

  it('lands on the dashboard after TAB 2 and back, even from an event', async () => {
    const user = await startSignedIn();
    await user.click(await screen.findByText('Beach'));
    await user.click(tabButton('Extract Deleted'));
    await user.click(tabButton('Create & Upload'));
    expect(screen.getByRole('heading', { name: /My Events/ })).toBeInTheDocument();
    expect(screen.queryByTestId('event-detail')).toBeNull();
  });

  it('follows the screens: new event, its end in the detail view, back to the dashboard', async () => {
    const user = await startSignedIn();
    await user.click(screen.getByRole('button', { name: '+ New Event' }));
    await user.click(screen.getByRole('button', { name: 'cancel new' }));
    expect(screen.getByRole('heading', { name: /My Events/ })).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: '+ New Event' }));
    await user.click(screen.getByRole('button', { name: 'finish new' }));
    expect(screen.getByTestId('event-detail')).toHaveTextContent('detail of fresh-event');

    const plansBefore = api.me.mock.calls.length;
    await user.click(screen.getByRole('button', { name: 'back to dashboard' }));
    expect(screen.getByRole('heading', { name: /My Events/ })).toBeInTheDocument();
    expect(api.me.mock.calls.length).toBe(plansBefore + 1);
  });

  it('makes no advertisement request for a tile click that leaves the dashboard', async () => {
    const user = await startSignedIn();
    await waitFor(() => expect(api.adRandom).toHaveBeenCalledTimes(2));
    await user.click(await screen.findByText('Gala'));
    await act(async () => {});
    expect(api.adRandom).toHaveBeenCalledTimes(2);
  });

  it('opens and closes the contact dialog from the top bar and from the limit dialog', async () => {
    api.me.mockResolvedValue({ photographer: { ...studio, maxEvents: 3 }, eventCount: 3 });
    api.contact.mockResolvedValue({ email: 'help@brindle.test' });
    const user = await startSignedIn();

    await user.click(screen.getByRole('button', { name: 'Contact' }));
    expect(await screen.findByText('help@brindle.test')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: '✕' }));
    expect(screen.queryByText('Contact & Support')).toBeNull();

    await user.click(screen.getByRole('button', { name: '+ New Event' }));
    await user.click(screen.getByRole('button', { name: 'Contact to increase' }));
    expect(screen.queryByText('Event limit reached')).toBeNull();
    expect(screen.getByText('Contact & Support')).toBeInTheDocument();
  });
});

describe('sign-in and sign-out', () => {
  it('signs out to the sign-in screen only after the session has ended', async () => {
    const ending = deferred();
    signOut.mockReturnValue(ending.promise);
    const user = await startSignedIn();
    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(screen.getByText('Lumen Studio')).toBeInTheDocument();
    await act(async () => ending.resolve());
    expect(screen.getByRole('heading', { name: 'Sign in' })).toBeInTheDocument();
    expect(screen.queryByText('● Connected')).toBeNull();
  });

  it('returns to the same event and keeps the figures after signing out and in again', async () => {
    signIn.mockResolvedValue({ ...studio, studioName: 'Lumen Studio' });
    const user = await startSignedIn();
    await user.click(await screen.findByText('Beach'));
    await user.click(screen.getByRole('button', { name: 'Sign out' }));

    const me = deferred();
    api.me.mockReturnValue(me.promise);
    await user.type(await screen.findByLabelText('Email'), 'a@b.test');
    await user.type(screen.getByLabelText('Password'), 'pw');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));

    expect(await screen.findByTestId('event-detail')).toHaveTextContent('detail of beach');
    expect(planLine()).toBe('3 / 10 events · 7 left');
    await act(async () => me.resolve({ photographer: studio, eventCount: 5 }));
    expect(planLine()).toBe('5 / 10 events · 5 left');
  });

  it('drops the sign-in screen toasts with it and brings the shell its own', async () => {
    signIn.mockRejectedValueOnce(new Error('Invalid email or password.')).mockResolvedValueOnce(studio);
    restoreSession.mockResolvedValue(null);
    const user = userEvent.setup();
    render(<App />);
    await user.type(await screen.findByLabelText('Email'), 'a@b.test');
    await user.type(screen.getByLabelText('Password'), 'pw');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    await screen.findByRole('alert');
    expect(document.querySelectorAll('.toaster')).toHaveLength(1);

    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    await screen.findByText('Lumen Studio');
    expect(screen.queryByRole('alert')).toBeNull();

    api.listEvents.mockRejectedValue(new Error('Request failed (502)'));
    await user.click(screen.getByRole('button', { name: '↻ Refresh' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Request failed (502)');
  });
});
