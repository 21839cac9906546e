import TileThumb from './TileThumb.jsx';
import { figuresLine, statusBadge } from './eventStatus.js';

export default function EventTile({ event, onOpen }) {
  const badge = statusBadge(event.status);
  return (
    <button type="button" className="tile" onClick={onOpen}>
      <TileThumb slug={event.eventSlug} />
      <div className="tile-body">
        <div className="tile-title">{event.title}</div>
        <div className="tile-meta">{figuresLine(event)}</div>
        <div className="tile-badges">
          <span className={`badge ${badge.className}`}>{badge.label}</span>
          {event.mode === 'sharing' && <span className="badge badge--share">Sharing</span>}
        </div>
      </div>
    </button>
  );
}
