import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import LoginScreen from './LoginScreen.jsx';
import { deferred, resetServiceDoubles, studio, testPublicBaseUrl } from '../test/serviceDoubles.js';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const { api, fallbackBaseUrl, getBaseUrl, signIn } = services;

beforeEach(() => {
  resetServiceDoubles(services);
});

function showScreen({ onLoggedIn = vi.fn() } = {}) {
  const user = userEvent.setup();
  const view = render(<LoginScreen onLoggedIn={onLoggedIn} />);
  return { user, onLoggedIn, ...view };
}

async function fillIn(user, email = 'anna@studio.test', password = 'pa ss ') {
  await user.type(screen.getByLabelText('Email'), email);
  await user.type(screen.getByLabelText('Password'), password);
}

const brand = () => screen.getByText('· Desktop', { exact: false });
const serverField = () => screen.queryByLabelText('Server URL (advanced)');

async function clickBrand(user, times) {
  for (let i = 0; i < times; i += 1) await user.click(brand());
}

describe('LoginScreen', () => {
  it('signs in with the fields exactly as typed and hands the photographer on', async () => {
    signIn.mockResolvedValue(studio);
    const { user, onLoggedIn } = showScreen();
    expect(screen.getByLabelText('Email')).toHaveFocus();
    await fillIn(user, 'anna@studio.test', '  secret  ');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));

    expect(signIn).toHaveBeenCalledWith('anna@studio.test', '  secret  ');
    await waitFor(() => expect(onLoggedIn).toHaveBeenCalledWith(studio));
  });

  it('lets the browser stop a submission with an empty or malformed address', async () => {
    const { user } = showScreen();
    await user.type(screen.getByLabelText('Password'), 'secret');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    await user.type(screen.getByLabelText('Email'), 'not-an-address');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(signIn).not.toHaveBeenCalled();
  });

  describe('advanced server field', () => {
    it('stays hidden after four clicks on the brand line and shows from the fifth', async () => {
      const { user } = showScreen();
      await clickBrand(user, 4);
      expect(serverField()).toBeNull();
      await clickBrand(user, 1);
      expect(serverField()).toBeInTheDocument();
      await clickBrand(user, 3);
      expect(serverField()).toBeInTheDocument();
    });

    it('needs five new clicks each time the screen is shown again', async () => {
      const first = showScreen();
      await clickBrand(first.user, 5);
      first.unmount();

      const again = showScreen();
      expect(serverField()).toBeNull();
      await clickBrand(again.user, 4);
      expect(serverField()).toBeNull();
    });

    it.each([
      ['left untouched on a first start', null, fallbackBaseUrl],
      ['emptied', '', fallbackBaseUrl],
      ['given a URL with trailing slashes', 'https://studio.example.test//', 'https://studio.example.test'],
    ])('sends the sign-in where the field points when %s', async (_, typed, expected) => {
      let usedBaseUrl;
      signIn.mockImplementation(async () => {
        usedBaseUrl = getBaseUrl();
        return studio;
      });
      const { user } = showScreen();
      await clickBrand(user, 5);
      expect(serverField()).toHaveValue(fallbackBaseUrl);
      if (typed !== null) {
        await user.clear(serverField());
        if (typed) await user.type(serverField(), typed);
      }
      await fillIn(user);
      await user.click(screen.getByRole('button', { name: 'Sign in' }));

      await waitFor(() => expect(signIn).toHaveBeenCalledTimes(1));
      expect(usedBaseUrl).toBe(expected);
      expect(window.localStorage.getItem('brn.apiBaseUrl')).toBe(expected);
    });
  });

  describe('base URL', () => {
    it('points the client at the public service right after showing, every time', () => {
      services.setBaseUrl('https://earlier-choice.example.test');
      const first = showScreen();
      expect(getBaseUrl()).toBe(testPublicBaseUrl);
      expect(window.localStorage.getItem('brn.apiBaseUrl')).toBe(testPublicBaseUrl);
      first.unmount();

      services.setBaseUrl('https://another.example.test');
      showScreen();
      expect(getBaseUrl()).toBe(testPublicBaseUrl);
    });

    it('shows the base URL used until then when the field is opened', async () => {
      resetServiceDoubles(services, { baseUrl: 'https://typed-before.example.test' });
      const { user } = showScreen();
      await clickBrand(user, 5);
      expect(serverField()).toHaveValue('https://typed-before.example.test');
    });

    it('signs in at the public service when the field stays closed', async () => {
      resetServiceDoubles(services, { baseUrl: 'https://typed-before.example.test' });
      let usedBaseUrl;
      signIn.mockImplementation(async () => {
        usedBaseUrl = getBaseUrl();
        return studio;
      });
      const { user } = showScreen();
      await fillIn(user);
      await user.click(screen.getByRole('button', { name: 'Sign in' }));
      await waitFor(() => expect(signIn).toHaveBeenCalled());
      expect(usedBaseUrl).toBe(testPublicBaseUrl);
    });
  });

  describe('refusals', () => {
    it.each([
      ['the service text', new Error('Invalid email or password.'), 'Invalid email or password.'],
      ['the status text', new Error('Request failed (502)'), 'Request failed (502)'],
      ['a plain text', 'Load failed', 'Load failed'],
      ['an error without message', new Error(''), 'Login failed.'],
      ['nothing at all', undefined, 'Login failed.'],
    ])('shows %s in the alert and as an error toast, keeping the fields', async (_, failure, shown) => {
      signIn.mockRejectedValue(failure);
      const { user, onLoggedIn } = showScreen();
      await fillIn(user, 'anna@studio.test', 'wrong');
      await user.click(screen.getByRole('button', { name: 'Sign in' }));

      const alert = await screen.findByText(shown, { selector: '.alert--err' });
      expect(alert).toBeInTheDocument();
      expect(screen.getByRole('alert')).toHaveTextContent(shown);
      expect(screen.getByRole('alert')).toHaveClass('toast--err');
      expect(screen.getByLabelText('Email')).toHaveValue('anna@studio.test');
      expect(screen.getByLabelText('Password')).toHaveValue('wrong');
      expect(screen.getByRole('button', { name: 'Sign in' })).toBeEnabled();
      expect(onLoggedIn).not.toHaveBeenCalled();
      expect(api.publicContact).not.toHaveBeenCalled();
    });

    it.each(['Account inactive', 'ACCOUNT IS INACTIVE', 'error: accountInactiveSince2024'])(
      'looks up the public contact after "%s"',
      async (message) => {
        signIn.mockRejectedValue(new Error(message));
        api.publicContact.mockResolvedValue({ email: 'help@brindle.test', phone: '+44 20 7946 0000', note: 'weekdays' });
        const { user } = showScreen();
        await fillIn(user);
        await user.click(screen.getByRole('button', { name: 'Sign in' }));

        const box = (await screen.findByText('Contact your admin:')).closest('.alert');
        expect(box).toHaveTextContent('✉ help@brindle.test');
        expect(box).toHaveTextContent('☎ +44 20 7946 0000');
        expect(box).not.toHaveTextContent('weekdays');
      },
    );

    it.each([
      ['only a note', { note: 'Write to us' }],
      ['nothing', {}],
    ])('shows no contact box when the contact holds %s', async (_, answer) => {
      signIn.mockRejectedValue(new Error('Account inactive'));
      api.publicContact.mockResolvedValue(answer);
      const { user } = showScreen();
      await fillIn(user);
      await user.click(screen.getByRole('button', { name: 'Sign in' }));
      await waitFor(() => expect(api.publicContact).toHaveBeenCalled());
      await act(async () => {});
      expect(screen.queryByText('Contact your admin:')).toBeNull();
    });

    it('shows nothing more when the contact lookup fails', async () => {
      signIn.mockRejectedValue(new Error('Account inactive'));
      api.publicContact.mockRejectedValue(new Error('Request failed (500)'));
      const { user } = showScreen();
      await fillIn(user);
      await user.click(screen.getByRole('button', { name: 'Sign in' }));
      await waitFor(() => expect(api.publicContact).toHaveBeenCalled());
      await act(async () => {});
      expect(screen.queryByText('Contact your admin:')).toBeNull();
      expect(screen.getAllByText('Account inactive')).toHaveLength(2);
    });

    it('drops the contact box at the next submission until a new refusal brings it back', async () => {
      const second = deferred();
      signIn.mockRejectedValueOnce(new Error('Account inactive')).mockReturnValueOnce(second.promise);
      api.publicContact.mockResolvedValue({ email: 'help@brindle.test' });
      const { user } = showScreen();
      await fillIn(user);
      await user.click(screen.getByRole('button', { name: 'Sign in' }));
      await screen.findByText('Contact your admin:');

      await user.click(screen.getByRole('button', { name: 'Sign in' }));
      expect(screen.queryByText('Contact your admin:')).toBeNull();
      expect(screen.queryByText('Account inactive', { selector: '.alert--err' })).toBeNull();

      await act(async () => second.reject(new Error('Account inactive')));
      expect(await screen.findByText('Contact your admin:')).toBeInTheDocument();
    });
  });

  it('starts no second sign-in while one is under way, by click or by Enter', async () => {
    const pending = deferred();
    signIn.mockReturnValue(pending.promise);
    const { user, onLoggedIn } = showScreen();
    await fillIn(user);
    await user.click(screen.getByRole('button', { name: 'Sign in' }));

    const busyButton = screen.getByRole('button', { name: 'Signing in…' });
    expect(busyButton).toBeDisabled();
    await user.click(busyButton);
    await user.type(screen.getByLabelText('Password'), '{Enter}');
    expect(signIn).toHaveBeenCalledTimes(1);

    await act(async () => pending.resolve(studio));
    expect(onLoggedIn).toHaveBeenCalledTimes(1);
  });
});
