import { useId } from 'react';

// A label above its control; the label names the control for assistive tools. `id` fixes
// the control's id where something outside the page finds it by id (the sign-in fields);
// otherwise one is made.
export default function Field({ label, id, style, children }) {
  const madeId = useId();
  const controlId = id ?? madeId;
  return (
    <div className="field" style={style}>
      <label htmlFor={controlId}>{label}</label>
      {children(controlId)}
    </div>
  );
}
