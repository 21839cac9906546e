import ActionButton from './ActionButton.jsx';
import KeyValue from './KeyValue.jsx';

export default function SubmissionPanel({ event, onDownload }) {
  return (
    <div className="panel">
      <h3>Client submission</h3>
      <KeyValue label="Deleted">{event.deletedCount}</KeyValue>
      <KeyValue label="To deliver">{event.remainingCount}</KeyValue>
      <p className="muted small">
        Download the CSV, then use <b>Tab 2 — Extract Deleted</b> to sort your originals offline.
      </p>
      <div className="row">
        <ActionButton className="btn btn--sm" onClick={() => onDownload('csv')}>Download CSV</ActionButton>
        <ActionButton className="btn btn--sm" onClick={() => onDownload('pdf')}>Download PDF</ActionButton>
      </div>
    </div>
  );
}
