import ActionButton from './ActionButton.jsx';
import EditDetailsForm from './EditDetailsForm.jsx';
import { hasCover, isSharing } from './eventDetailRules.js';

export default function ManagePanel({
  event,
  busy,
  editing,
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
          <ActionButton className="btn btn--sm" onClick={onEdit}>Edit details</ActionButton>
          <ActionButton className="btn btn--sm" onClick={onCover} disabled={busy}>
            {coverSet ? 'Change cover' : 'Add cover image'}
          </ActionButton>
          {sharing && (
            <ActionButton className="btn btn--sm" onClick={onToSelection} disabled={busy}>
              Convert to selection
            </ActionButton>
          )}
          {!sharing && event.status !== 'submitted' && (
            <ActionButton className="btn btn--sm" onClick={onToSharing} disabled={busy}>
              Convert to sharing
            </ActionButton>
          )}
          <ActionButton className="btn btn--red btn--sm" onClick={onDelete}>Delete event</ActionButton>
        </div>
      )}
    </div>
  );
}
