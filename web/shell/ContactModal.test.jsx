import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import ContactModal from './ContactModal.jsx';
import { deferred, resetServiceDoubles } from '../test/serviceDoubles.js';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const { api, openExternal } = services;

beforeEach(() => {
  resetServiceDoubles(services);
});

async function showModal(answer) {
  if (answer instanceof Error || typeof answer === 'string') api.contact.mockRejectedValue(answer);
  else api.contact.mockResolvedValue(answer);
  const onClose = vi.fn();
  const user = userEvent.setup();
  render(<ContactModal onClose={onClose} />);
  await act(async () => {});
  return { user, onClose };
}

const rows = () =>
  [...document.querySelectorAll('.contact-item')].map((row) => [
    row.querySelector('.ci-label').textContent,
    row.querySelector('a').textContent,
  ]);

describe('ContactModal', () => {
  it('shows "Loading…" until the details arrive', async () => {
    const answer = deferred();
    api.contact.mockReturnValue(answer.promise);
    render(<ContactModal onClose={vi.fn()} />);
    expect(screen.getByRole('heading')).toHaveTextContent('Contact & Support');
    expect(screen.getByText('Loading…')).toBeInTheDocument();
    await act(async () => answer.resolve({ email: 'a@b.test' }));
    expect(screen.queryByText('Loading…')).toBeNull();
  });

  it.each([
    [
      'everything',
      { email: 'help@brindle.test', phone: '0800123', note: 'Mon–Fri' },
      [['Email', 'help@brindle.test'], ['Phone', '0800123']],
      'Mon–Fri',
      false,
    ],
    ['only a phone', { phone: '0800123' }, [['Phone', '0800123']], null, false],
    ['only a note', { note: 'Ask at the front desk' }, [], 'Ask at the front desk', true],
    ['nothing', {}, [], null, true],
  ])('lists %s', async (_, answer, expectedRows, note, noDetails) => {
    await showModal(answer);
    expect(rows()).toEqual(expectedRows);
    if (note) expect(screen.getByText(note)).toHaveClass('muted', 'small');
    expect(screen.queryByText('No contact details published yet.') !== null).toBe(noDetails);
  });

  it.each([
    ['Email', { email: 'help@brindle.test' }, 'mailto:help@brindle.test'],
    ['Phone', { phone: '+44 20 7946 0000' }, 'tel:+44 20 7946 0000'],
  ])('opens the %s link through the shell instead of following it', async (label, answer, target) => {
    const { user } = await showModal(answer);
    const link = document.querySelector('.contact-item a');
    const followed = new MouseEvent('click', { bubbles: true, cancelable: true });
    await act(async () => link.dispatchEvent(followed));
    expect(followed.defaultPrevented).toBe(true);
    expect(openExternal).toHaveBeenCalledWith(target);
    expect(rows()[0][0]).toBe(label);
    await user.click(link);
    expect(openExternal).toHaveBeenCalledTimes(2);
  });

  it('swallows a refused target', async () => {
    openExternal.mockRejectedValue('Not allowed to open url tel:+1');
    const { user } = await showModal({ phone: '+1' });
    await user.click(screen.getByText('+1'));
    await act(async () => {});
    expect(screen.queryByRole('alert')).toBeNull();
    expect(rows()).toEqual([['Phone', '+1']]);
  });

  it.each([
    ['its message', new Error('Request failed (401)'), 'Request failed (401)'],
    ['the fixed text when it has none', new Error(''), 'Could not load contact info.'],
  ])('shows a failure inline with %s', async (_, failure, text) => {
    await showModal(failure);
    expect(screen.getByText(text)).toHaveClass('alert', 'alert--err');
    expect(screen.queryByText('Loading…')).toBeNull();
  });

  it('closes by ✕ and by the backdrop, not by a click inside', async () => {
    const { user, onClose } = await showModal({ email: 'a@b.test' });
    await user.click(screen.getByRole('heading'));
    expect(onClose).not.toHaveBeenCalled();
    await user.click(screen.getByRole('button', { name: '✕' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    await user.click(document.querySelector('.modal-overlay'));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
