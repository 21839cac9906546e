export default function App() {
  return <div className="loading">Loading…</div>;
}
