import { act, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import AdBanner from './AdBanner.jsx';
import { resetServiceDoubles } from '../test/serviceDoubles.js';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const { api, openExternal } = services;
const image = () => document.querySelector('.adbanner img');

beforeEach(() => {
  resetServiceDoubles(services, { baseUrl: 'https://photos.example.test' });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function showBanner(ad, tick = 0) {
  api.adRandom.mockResolvedValue(ad);
  const view = render(<AdBanner tick={tick} />);
  await act(async () => {});
  return view;
}

describe('AdBanner', () => {
  it.each([
    ['a path under the base URL', '/ads/spring.webp', 'https://photos.example.test/ads/spring.webp'],
    ['an absolute HTTPS address', 'https://cdn.example.test/a.png', 'https://cdn.example.test/a.png'],
    ['an upper-case scheme', 'HTTPS://cdn.example.test/b.png', 'HTTPS://cdn.example.test/b.png'],
  ])('loads %s without sending a referrer', async (_, imageUrl, source) => {
    await showBanner({ imageUrl });
    expect(image()).toHaveAttribute('src', source);
    expect(image()).toHaveAttribute('alt', 'Advertisement');
    expect(image()).toHaveAttribute('referrerpolicy', 'no-referrer');
  });

  it.each([
    ['no ad', undefined],
    ['an ad without image', { link: 'https://shop.example.test' }],
    ['an ad with an empty image', { imageUrl: '' }],
  ])('renders nothing for %s', async (_, ad) => {
    await showBanner(ad);
    expect(document.querySelector('.adbanner')).toBeNull();
  });

  it('renders nothing when the request fails, and drops a shown ad then', async () => {
    const { rerender } = await showBanner({ imageUrl: '/a.png' });
    expect(image()).not.toBeNull();
    api.adRandom.mockRejectedValue(new Error('Request failed (500)'));
    rerender(<AdBanner tick={1} />);
    await act(async () => {});
    expect(document.querySelector('.adbanner')).toBeNull();
  });

  it('opens the link on click with the pointer cursor', async () => {
    await showBanner({ imageUrl: '/a.png', link: 'https://shop.example.test/offer' });
    expect(image().style.cursor).toBe('pointer');
    fireEvent.click(image());
    await act(async () => {});
    expect(openExternal).toHaveBeenCalledWith('https://shop.example.test/offer');
  });

  it('keeps the default cursor and opens nothing without a link', async () => {
    await showBanner({ imageUrl: '/a.png' });
    expect(image().style.cursor).toBe('default');
    fireEvent.click(image());
    await act(async () => {});
    expect(openExternal).not.toHaveBeenCalled();
  });

  it('warns on the console when the image fails and keeps it in place', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await showBanner({ imageUrl: 'http://elsewhere.example.test/x.png' });
    fireEvent.error(image());
    expect(warn).toHaveBeenCalledWith('[ad] image failed to load:', 'http://elsewhere.example.test/x.png');
    expect(image()).toHaveAttribute('alt', 'Advertisement');
  });

  it('fetches at every tick change and every five minutes while shown, then stops', async () => {
    vi.useFakeTimers();
    api.adRandom.mockResolvedValue({ imageUrl: '/a.png' });
    const { rerender, unmount } = render(<AdBanner tick={0} />);
    expect(api.adRandom).toHaveBeenCalledTimes(1);
    rerender(<AdBanner tick={0} />);
    expect(api.adRandom).toHaveBeenCalledTimes(1);
    rerender(<AdBanner tick={1} />);
    expect(api.adRandom).toHaveBeenCalledTimes(2);

    await act(async () => vi.advanceTimersByTime(299999));
    expect(api.adRandom).toHaveBeenCalledTimes(2);
    await act(async () => vi.advanceTimersByTime(1));
    expect(api.adRandom).toHaveBeenCalledTimes(3);
    await act(async () => vi.advanceTimersByTime(300000));
    expect(api.adRandom).toHaveBeenCalledTimes(4);

    unmount();
    await act(async () => vi.advanceTimersByTime(900000));
    expect(api.adRandom).toHaveBeenCalledTimes(4);
  });

  it('shows the ad whose answer arrived last', async () => {
    let release = [];
    api.adRandom.mockImplementation(() => new Promise((resolve) => release.push(resolve)));
    const { rerender } = render(<AdBanner tick={0} />);
    rerender(<AdBanner tick={1} />);
    await act(async () => release[1]({ imageUrl: '/second.png' }));
    await act(async () => release[0]({ imageUrl: '/first.png' }));
    expect(image()).toHaveAttribute('src', 'https://photos.example.test/first.png');
  });
});
