import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from '../services/index.js';
import Toaster from './Toaster.jsx';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

function publish(kind, text) {
  act(() => {
    toast[kind](text);
  });
}

const messages = () => screen.queryAllByRole('alert').map((node) => node.querySelector('.toast__msg').textContent);

describe('Toaster', () => {
  it.each([
    ['error', 'toast--err', '⚠', 6000],
    ['success', 'toast--ok', '✓', 3500],
    ['info', 'toast--info', 'ℹ', 3500],
  ])('shows a %s toast with its look and removes it after its lifetime', (kind, className, icon, lifetime) => {
    render(<Toaster />);
    publish(kind, 'Saved the thing');

    const shown = screen.getByRole('alert');
    expect(shown).toHaveClass('toast', className);
    expect(shown.querySelector('.toast__icon')).toHaveTextContent(icon);
    expect(shown.querySelector('.toast__x')).toHaveTextContent('✕');

    act(() => vi.advanceTimersByTime(lifetime - 1));
    expect(screen.getByRole('alert')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(document.querySelector('.toaster')).toBeNull();
  });

  it('stacks toasts of the same moment oldest first, each with its own lifetime', () => {
    render(<Toaster />);
    publish('error', 'first');
    publish('success', 'second');
    publish('info', 'third');
    expect(messages()).toEqual(['first', 'second', 'third']);

    act(() => vi.advanceTimersByTime(3500));
    expect(messages()).toEqual(['first']);
    act(() => vi.advanceTimersByTime(2500));
    expect(messages()).toEqual([]);
  });

  it('removes a toast on click, and its later timer does not touch newer toasts', () => {
    render(<Toaster />);
    publish('success', 'clicked away');
    fireEvent.click(screen.getByText('clicked away'));
    expect(messages()).toEqual([]);

    act(() => vi.advanceTimersByTime(3000));
    publish('success', 'newer');
    act(() => vi.advanceTimersByTime(600));
    expect(messages()).toEqual(['newer']);
  });

  it('shows the same text twice when it is published twice', () => {
    render(<Toaster />);
    publish('error', 'Request failed (500)');
    publish('error', 'Request failed (500)');
    expect(messages()).toEqual(['Request failed (500)', 'Request failed (500)']);
  });
});
