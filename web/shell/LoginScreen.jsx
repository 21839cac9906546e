import { useEffect, useRef, useState } from 'react';
import { api, getBaseUrl, publicBaseUrl, setBaseUrl, signIn, toast } from '../services/index.js';
import Toaster from './Toaster.jsx';
import { messageOr } from '../services/failureText.js';
import Field from './Field.jsx';
import { quietly } from '../services/quietly.js';

const clicksToShowServerField = 5;

function hasReachableContact(contact) {
  return Boolean(contact && (contact.email || contact.phone));
}

export default function LoginScreen({ onLoggedIn }) {
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [errorText, setErrorText] = useState('');
  const [busy, setBusy] = useState(false);
  const [brandClicks, setBrandClicks] = useState(0);
  const [serverUrl, setServerUrl] = useState(() => getBaseUrl());
  const [contact, setContact] = useState(null);
  const busyRef = useRef(false);
  const attemptRef = useRef(0);

  const serverFieldShown = brandClicks >= clicksToShowServerField;

  // Every showing of this screen points the client back at the public service.
  useEffect(() => {
    setBaseUrl(publicBaseUrl);
  }, []);

  const submit = async (event) => {
    event.preventDefault();
    if (busyRef.current) return;
    busyRef.current = true;
    const attempt = ++attemptRef.current;
    setErrorText('');
    setContact(null);
    setBusy(true);
    try {
      if (serverFieldShown) setBaseUrl(serverUrl);
      onLoggedIn(await signIn(email, password));
    } catch (failure) {
      const message = messageOr(failure, 'Login failed.');
      setErrorText(message);
      toast.error(message);
      if (/inactive/i.test(message)) {
        quietly(async () => {
          const found = await api.publicContact();
          // A late answer must not bring the box back into a newer attempt.
          if (attempt === attemptRef.current) setContact(found ?? null);
        });
      }
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  return (
    <div className="center">
      <div className="card">
        <form onSubmit={submit}>
          <div className="brandline" onClick={() => setBrandClicks((count) => count + 1)}>
            Vel<em>mora</em> · Desktop
          </div>
          <h1>Sign in</h1>
          <p className="muted small" style={{ marginBottom: 14 }}>
            Use the credentials your studio admin gave you.
          </p>

          {errorText && <div className="alert alert--err">{errorText}</div>}

          {hasReachableContact(contact) && (
            <div
              className="alert"
              style={{ background: 'var(--s1)', border: '1px solid var(--br2)', color: 'var(--wh)' }}
            >
              <b>Contact your admin:</b>
              {contact.email && <div className="mono small">✉ {contact.email}</div>}
              {contact.phone && <div className="mono small">☎ {contact.phone}</div>}
            </div>
          )}

          <Field label="Email" id="login-email">
            {(id) => (
              <input
                id={id}
                className="input"
                type="email"
                required
                autoFocus
                autoComplete="username"
                value={email}
                onChange={(e) => setEmail(e.target.value)}
              />
            )}
          </Field>
          <Field label="Password" id="login-password">
            {(id) => (
              <input
                id={id}
                className="input"
                type="password"
                required
                autoComplete="current-password"
                value={password}
                onChange={(e) => setPassword(e.target.value)}
              />
            )}
          </Field>
          {serverFieldShown && (
            <Field label="Server URL (advanced)" id="login-server">
              {(id) => (
                <input
                  id={id}
                  className="input mono"
                  type="text"
                  spellCheck={false}
                  value={serverUrl}
                  onChange={(e) => setServerUrl(e.target.value)}
                />
              )}
            </Field>
          )}
          <button type="submit" className="btn btn--ind btn--block" disabled={busy}>
            {busy ? 'Signing in…' : 'Sign in'}
          </button>
        </form>
      </div>
      <Toaster />
    </div>
  );
}
