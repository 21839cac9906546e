import ActionButton from './ActionButton.jsx';

export default function SubmittedPanel({ busy, onReopen, onToSharing }) {
  return (
    <div className="panel">
      <h3>Client already submitted</h3>
      <p className="muted small">
        If the client submitted by mistake, reopen the gallery so they can keep editing. Or convert it to a
        view-only sharing gallery of the kept photos.
      </p>
      <div className="row">
        <ActionButton className="btn btn--sm" onClick={onReopen} disabled={busy}>Reopen for client</ActionButton>
        <ActionButton className="btn btn--sm" onClick={onToSharing} disabled={busy}>Convert to sharing</ActionButton>
      </div>
    </div>
  );
}
