export default function LimitDialog({ maxEvents, onClose, onContact }) {
  return (
    <div className="modal-overlay" onClick={onClose}>
      <div className="modal" role="dialog" aria-modal="true" aria-labelledby="limit-title" onClick={(e) => e.stopPropagation()}>
        <div className="modal-head">
          <h3 id="limit-title">Event limit reached</h3>
          <button type="button" className="btn btn--sm" title="Close" onClick={onClose}>
            ✕
          </button>
        </div>
        <p>
          You’ve used all <b>{maxEvents}</b> of your events. To create more, please contact your admin to raise your
          plan limit.
        </p>
        <div className="row" style={{ marginTop: 14 }}>
          <button
            type="button"
            className="btn btn--ind"
            onClick={() => {
              onClose();
              onContact();
            }}
          >
            Contact to increase
          </button>
          <button type="button" className="btn" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </div>
  );
}
