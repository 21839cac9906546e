import { scanSummary } from './newEventRules.js';

export default function OriginalsFolderPanel({ folder, scan, onChoose, disabled }) {
  return (
    <div className="panel">
      <h3>Originals folder</h3>
      <div className="row">
        <button type="button" className="btn" onClick={onChoose} disabled={disabled}>
          📁 Choose folder…
        </button>
        {folder && <code className="muted">{folder}</code>}
      </div>
      {scan && (
        <>
          <div className="albums">
            {scan.albums.map((item) => (
              <span className="chip" key={item.album}>{`${item.album} · ${item.count}`}</span>
            ))}
          </div>
          <p className="muted small">{scanSummary(scan)}</p>
        </>
      )}
    </div>
  );
}
