import { useCallback, useEffect, useState } from 'react';
import { subscribeToasts } from '../services/index.js';

const icons = { err: '⚠', ok: '✓' };
const kindClasses = { err: 'toast--err', ok: 'toast--ok' };

export function toastLifetime(kind) {
  return kind === 'err' ? 6000 : 3500;
}

export default function Toaster() {
  const [toasts, setToasts] = useState([]);

  const remove = useCallback((id) => setToasts((list) => list.filter((shown) => shown.id !== id)), []);

  useEffect(() => {
    const timers = new Set();
    const unsubscribe = subscribeToasts((received) => {
      setToasts((list) => [...list, received]);
      const timer = setTimeout(() => {
        timers.delete(timer);
        remove(received.id);
      }, toastLifetime(received.kind));
      timers.add(timer);
    });
    return () => {
      unsubscribe();
      timers.forEach(clearTimeout);
    };
  }, [remove]);

  if (toasts.length === 0) return null;
  return (
    <div className="toaster">
      {toasts.map((shown) => (
        <div
          key={shown.id}
          role="alert"
          className={`toast ${kindClasses[shown.kind] ?? 'toast--info'}`}
          onClick={() => remove(shown.id)}
        >
          <span className="toast__icon" aria-hidden="true">
            {icons[shown.kind] ?? 'ℹ'}
          </span>
          <span className="toast__msg">{shown.message}</span>
          <span className="toast__x" aria-hidden="true">
            ✕
          </span>
        </div>
      ))}
    </div>
  );
}
