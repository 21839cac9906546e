import { useId } from 'react';

// A label above its control; the label names the control for assistive tools.
export default function Field({ label, style, children }) {
  const id = useId();
  return (
    <div className="field" style={style}>
      <label htmlFor={id}>{label}</label>
      {children(id)}
    </div>
  );
}
