import { useEffect, useState } from 'react';
import { api } from '../services/index.js';
import { messageOr } from '../services/failureText.js';
import { openQuietly } from './openQuietly.js';

function ContactLink({ target, children }) {
  return (
    <a
      href={target}
      onClick={(e) => {
        e.preventDefault();
        openQuietly(target);
      }}
    >
      {children}
    </a>
  );
}

export default function ContactModal({ onClose }) {
  const [details, setDetails] = useState(null);
  const [errorText, setErrorText] = useState('');

  useEffect(() => {
    let current = true;
    api
      .contact()
      .then((found) => {
        if (current) setDetails(found ?? {});
      })
      .catch((failure) => {
        if (current) setErrorText(messageOr(failure, 'Could not load contact info.'));
      });
    return () => {
      current = false;
    };
  }, []);

  return (
    <div className="modal-overlay" onClick={onClose}>
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby="contact-title" onClick={(e) => e.stopPropagation()}>
        <div className="modal-head">
          <h3 id="contact-title">Contact &amp; Support</h3>
          <button type="button" className="btn btn--sm" title="Close" onClick={onClose}>
            ✕
          </button>
        </div>
        {errorText && <div className="alert alert--err">{errorText}</div>}
        {!details && !errorText && <div className="muted">Loading…</div>}
        {details && (
          <div className="contact-list">
            {details.email && (
              <div className="contact-item">
                <span className="ci-label">Email</span>
                <ContactLink target={`mailto:${details.email}`}>{details.email}</ContactLink>
              </div>
            )}
            {details.phone && (
              <div className="contact-item">
                <span className="ci-label">Phone</span>
                <ContactLink target={`tel:${details.phone}`}>{details.phone}</ContactLink>
              </div>
            )}
            {details.note && <p className="muted small">{details.note}</p>}
            {!details.email && !details.phone && <div className="muted">No contact details published yet.</div>}
          </div>
        )}
      </div>
    </div>
  );
}
