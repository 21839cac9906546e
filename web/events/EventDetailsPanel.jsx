import Field from '../shell/Field.jsx';

// Title, client, count, password and cover of a new event. `form` holds the texts as typed,
// `onField(name, text)` writes one of them.
export default function EventDetailsPanel({ form, onField, onGenerate, coverPath, onChooseCover, onClearCover, disabled }) {
  return (
    <div className="panel">
      <h3>Event details</h3>
      <Field label="Event title *">
        {(id) => (
          <input
            id={id}
            className="input"
            type="text"
            placeholder="Maya & Daniel Wedding"
            value={form.title}
            onChange={(e) => onField('title', e.target.value)}
            disabled={disabled}
          />
        )}
      </Field>
      <div className="row">
        <Field label="Client name" style={{ flex: 1 }}>
          {(id) => (
            <input
              id={id}
              className="input"
              type="text"
              value={form.clientName}
              onChange={(e) => onField('clientName', e.target.value)}
              disabled={disabled}
            />
          )}
        </Field>
        <Field label="Suggested count" style={{ width: 160 }}>
          {(id) => (
            <input
              id={id}
              className="input"
              type="number"
              value={form.suggestedCount}
              onChange={(e) => onField('suggestedCount', e.target.value)}
              disabled={disabled}
            />
          )}
        </Field>
      </div>
      <Field label="Gallery password *">
        {(id) => (
          <div className="row">
            <input
              id={id}
              className="input"
              type="text"
              style={{ flex: 1 }}
              value={form.password}
              onChange={(e) => onField('password', e.target.value)}
              disabled={disabled}
            />
            <button type="button" className="btn btn--sm" onClick={onGenerate} disabled={disabled}>
              Generate
            </button>
          </div>
        )}
      </Field>
      <div className="field">
        <label>Cover / banner image</label>
        <div className="row">
          <button type="button" className="btn btn--sm" onClick={onChooseCover} disabled={disabled}>
            🖼️ Choose image…
          </button>
          {coverPath ? (
            <>
              <code className="muted" style={{ flex: 1 }}>{coverPath}</code>
              <button type="button" className="btn btn--sm" onClick={onClearCover} disabled={disabled}>
                Clear
              </button>
            </>
          ) : (
            <span className="muted small">Optional — shown on the gallery header.</span>
          )}
        </div>
      </div>
    </div>
  );
}
