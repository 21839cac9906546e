export default function KeyValue({ label, children }) {
  return (
    <div className="kv">
      <b>{label}</b>
      <span>{children}</span>
    </div>
  );
}
