const notes = {
  selection: 'The client reviews photos and marks ones to delete, then submits their selection.',
  sharing: 'The client can only browse and view the photos — no deletion or selection.',
};

function Choice({ value, mode, label, sub, onChange, disabled }) {
  return (
    <button
      type="button"
      className={value === mode ? 'seg active' : 'seg'}
      onClick={() => onChange(value)}
      disabled={disabled}
    >
      {label} <span className="seg-sub">{sub}</span>
    </button>
  );
}

export default function GalleryTypePanel({ mode, onChange, disabled }) {
  return (
    <div className="panel">
      <h3>Gallery type</h3>
      <div role="group" className="segmented">
        <Choice value="selection" mode={mode} label="Selection" sub="client culls photos" onChange={onChange} disabled={disabled} />
        <Choice value="sharing" mode={mode} label="Sharing" sub="view-only gallery" onChange={onChange} disabled={disabled} />
      </div>
      <p className="muted small">{notes[mode] ?? notes.selection}</p>
    </div>
  );
}
