export default function SubmittedPanel({ busy, onReopen, onToSharing }) {
  return (
    <div className="panel">
      <h3>Client already submitted</h3>
      <p className="muted small">
        If the client submitted by mistake, reopen the gallery so they can keep editing. Or convert it to a
        view-only sharing gallery of the kept photos.
      </p>
      <div className="row">
        <button type="button" className="btn btn--sm" onClick={onReopen} disabled={busy}>Reopen for client</button>
        <button type="button" className="btn btn--sm" onClick={onToSharing} disabled={busy}>Convert to sharing</button>
      </div>
    </div>
  );
}
