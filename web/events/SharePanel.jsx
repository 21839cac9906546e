import KeyValue from './KeyValue.jsx';
import { isSharing } from './eventDetailRules.js';

// `canShare`: the event held is the one the link names, so the share text never mixes two events.
export default function SharePanel({ event, link, canShare, onCopy, onShare }) {
  return (
    <div className="panel">
      <h3>Share with client</h3>
      <KeyValue label="Gallery link"><code>{link}</code></KeyValue>
      <KeyValue label="Password"><code>{event.galleryPw}</code></KeyValue>
      <KeyValue label="Type">{isSharing(event) ? 'Sharing (view-only)' : 'Selection (client culls)'}</KeyValue>
      <KeyValue label="Photos">{`${event.totalPhotos} uploaded · ${event.uploadStatus}`}</KeyValue>
      <div className="row" style={{ marginTop: 8 }}>
        <button type="button" className="btn btn--sm" onClick={onCopy}>Copy link</button>
        <button type="button" className="btn btn--ind btn--sm" onClick={onShare} disabled={!canShare}>
          Share on WhatsApp
        </button>
      </div>
    </div>
  );
}
