import { openQuietly } from './openQuietly.js';

export default function UpdateBar({ update, onLater }) {
  return (
    <div className="update-bar" role="status">
      <span>
        Update available: v{update.version}
        {update.notes ? ` — ${update.notes}` : ''}
      </span>
      <button type="button" className="btn btn--sm btn--ind" onClick={() => openQuietly(update.url)}>
        Download &amp; install
      </button>
      <button type="button" className="btn btn--sm" onClick={onLater}>
        Later
      </button>
    </div>
  );
}
