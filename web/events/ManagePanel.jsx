import EditDetailsForm from './EditDetailsForm.jsx';
import { hasCover, isSharing } from './eventDetailRules.js';

export default function ManagePanel({
  event,
  busy,
  editing,
  editable,
  editValues,
  onEditValue,
  onEdit,
  onSave,
  onCancelEdit,
  onCover,
  onToSharing,
  onToSelection,
  onDelete,
}) {
  const coverSet = hasCover(event);
  const sharing = isSharing(event);
  return (
    <div className="panel">
      <h3>Manage</h3>
      {editing ? (
        <EditDetailsForm
          values={editValues}
          onValue={onEditValue}
          coverSet={coverSet}
          busy={busy}
          onCover={onCover}
          onSave={onSave}
          onCancel={onCancelEdit}
        />
      ) : (
        <div className="row">
          <button type="button" className="btn btn--sm" onClick={onEdit} disabled={!editable}>
            Edit details
          </button>
          <button type="button" className="btn btn--sm" onClick={onCover} disabled={busy}>
            {coverSet ? 'Change cover' : 'Add cover image'}
          </button>
          {sharing && (
            <button type="button" className="btn btn--sm" onClick={onToSelection} disabled={busy}>
              Convert to selection
            </button>
          )}
          {!sharing && event.status !== 'submitted' && (
            <button type="button" className="btn btn--sm" onClick={onToSharing} disabled={busy}>
              Convert to sharing
            </button>
          )}
          <button type="button" className="btn btn--red btn--sm" onClick={onDelete}>Delete event</button>
        </div>
      )}
    </div>
  );
}
