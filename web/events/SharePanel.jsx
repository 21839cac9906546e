import ActionButton from './ActionButton.jsx';
import KeyValue from './KeyValue.jsx';
import { isSharing } from './eventDetailRules.js';

// "Copy link" copies the link shown, which always names the shown slug; the share text
// carries the event's details, so sharing is an action on the event.
export default function SharePanel({ event, link, onCopy, onShare }) {
  return (
    <div className="panel">
      <h3>Share with client</h3>
      <KeyValue label="Gallery link"><code>{link}</code></KeyValue>
      <KeyValue label="Password"><code>{event.galleryPw}</code></KeyValue>
      <KeyValue label="Type">{isSharing(event) ? 'Sharing (view-only)' : 'Selection (client culls)'}</KeyValue>
      <KeyValue label="Photos">{`${event.totalPhotos} uploaded · ${event.uploadStatus}`}</KeyValue>
      <div className="row" style={{ marginTop: 8 }}>
        <button type="button" className="btn btn--sm" onClick={onCopy}>Copy link</button>
        <ActionButton className="btn btn--ind btn--sm" onClick={onShare}>Share on WhatsApp</ActionButton>
      </div>
    </div>
  );
}
