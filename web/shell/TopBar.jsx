import { planLine } from './plan.js';

export default function TopBar({ photographer, meInfo, onContact, onSignOut }) {
  return (
    <header className="topbar">
      <div className="avatar" aria-hidden="true">
        📷
      </div>
      <div>
        <div className="uname">{photographer?.studioName}</div>
        <div className="uplan">{planLine(meInfo)}</div>
      </div>
      <span className="conn conn--ok">● Connected</span>
      <button type="button" className="btn btn--sm" onClick={onContact}>
        Contact
      </button>
      <button type="button" className="btn btn--sm" onClick={onSignOut}>
        Sign out
      </button>
    </header>
  );
}
