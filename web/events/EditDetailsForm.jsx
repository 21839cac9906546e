import Field from '../shell/Field.jsx';
import ActionButton from './ActionButton.jsx';

// `values` holds the texts as typed; `onValue(name, text)` writes one of them.
export default function EditDetailsForm({ values, onValue, coverSet, busy, onCover, onSave, onCancel }) {
  const input = (name, type = 'text', style) => (id) => (
    <input
      id={id}
      className="input"
      type={type}
      style={style}
      value={values[name] ?? ''}
      onChange={(e) => onValue(name, e.target.value)}
    />
  );
  return (
    <div>
      <Field label="Title">{input('title')}</Field>
      <div className="row">
        <Field label="Client name" style={{ flex: 1 }}>{input('clientName')}</Field>
        <Field label="Suggested count" style={{ width: 160 }}>{input('suggestedDeliveryCount', 'number')}</Field>
      </div>
      <Field label="Gallery password">{input('password')}</Field>
      <div className="field">
        <label>Cover image</label>
        <div className="row">
          <ActionButton className="btn btn--sm" onClick={onCover} disabled={busy}>
            {coverSet ? 'Change cover…' : 'Add cover…'}
          </ActionButton>
          <span className="muted small">
            {coverSet ? 'A cover is set.' : 'No cover yet — the first photo is used on the tile.'}
          </span>
        </div>
      </div>
      <div className="row">
        <ActionButton className="btn btn--green btn--sm" onClick={onSave}>Save</ActionButton>
        <button type="button" className="btn btn--sm" onClick={onCancel}>Cancel</button>
      </div>
    </div>
  );
}
