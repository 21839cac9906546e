import { act, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import TileThumb from './TileThumb.jsx';
import { deferred, resetServiceDoubles } from '../test/serviceDoubles.js';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const picture = () => new Response(new Blob([new Uint8Array([1, 2, 3])], { type: 'image/webp' }), { status: 200 });
const shownImage = () => document.querySelector('.tile-thumb img');

beforeEach(() => {
  resetServiceDoubles(services, { baseUrl: 'https://photos.example.test' });
});

describe('TileThumb', () => {
  it('fetches the tile with the bearer token and shows it from an object URL', async () => {
    services.setToken('tok-123');
    fetch.mockResolvedValue(picture());
    render(<TileThumb slug="summer wedding/2024" />);

    await act(async () => {});
    expect(fetch).toHaveBeenCalledWith('https://photos.example.test/api/events/summer%20wedding%2F2024/tile', {
      headers: { Authorization: 'Bearer tok-123' },
    });
    expect(shownImage()).toHaveAttribute('src', 'blob:test/1');
    expect(shownImage()).toHaveAttribute('alt', '');
    expect(document.querySelector('.tile-thumb__ph')).toBeNull();
  });

  it('sends no Authorization header when no token is held', async () => {
    render(<TileThumb slug="a" />);
    await act(async () => {});
    expect(fetch.mock.calls[0][1]).toEqual({ headers: {} });
  });

  it.each([
    ['a 404 answer', async () => new Response('missing', { status: 404 })],
    ['a 500 answer', async () => new Response('', { status: 500 })],
    ['a network failure', async () => Promise.reject(new TypeError('Load failed'))],
  ])('keeps the camera placeholder after %s and makes no object URL', async (_, answer) => {
    fetch.mockImplementation(answer);
    render(<TileThumb slug="a" />);
    await act(async () => {});
    expect(screen.getByText('📷')).toHaveClass('tile-thumb__ph');
    expect(shownImage()).toBeNull();
    expect(URL.createObjectURL).not.toHaveBeenCalled();
  });

  it('revokes the object URL when the tile goes away', async () => {
    fetch.mockResolvedValue(picture());
    const { unmount } = render(<TileThumb slug="a" />);
    await act(async () => {});
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    unmount();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:test/1');
  });

  it('leaves no object URL behind for a picture that arrives after the tile went away', async () => {
    const late = deferred();
    fetch.mockReturnValue(late.promise);
    const { unmount } = render(<TileThumb slug="a" />);
    unmount();
    await act(async () => late.resolve(picture()));
    const made = URL.createObjectURL.mock.results.map((result) => result.value);
    const revoked = URL.revokeObjectURL.mock.calls.map(([url]) => url);
    expect(made.filter((url) => !revoked.includes(url))).toEqual([]);
  });

  it('drops the old picture and fetches anew when the slug changes, discarding a late old answer', async () => {
    const oldAnswer = deferred();
    fetch.mockReturnValueOnce(oldAnswer.promise).mockResolvedValueOnce(picture());
    const { rerender } = render(<TileThumb slug="old" />);
    rerender(<TileThumb slug="new" />);
    await act(async () => {});
    expect(fetch.mock.calls.map(([url]) => url.split('/api/events/')[1])).toEqual(['old/tile', 'new/tile']);
    expect(shownImage()).toHaveAttribute('src', 'blob:test/1');

    await act(async () => oldAnswer.resolve(picture()));
    expect(URL.createObjectURL).toHaveBeenCalledTimes(1);
    expect(shownImage()).toHaveAttribute('src', 'blob:test/1');

    rerender(<TileThumb slug="third" />);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:test/1');
    expect(shownImage()).toBeNull();
  });
});
