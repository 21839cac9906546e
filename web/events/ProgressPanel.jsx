import { progressHeading, progressLine, progressPercent } from './newEventRules.js';

export default function ProgressPanel({ phase, progress }) {
  return (
    <div className="panel">
      <h3>{progressHeading(phase)}</h3>
      <div className="progress">
        <div style={{ width: `${progressPercent(progress)}%` }} />
      </div>
      <p className="muted small mono">{progressLine(progress)}</p>
    </div>
  );
}
