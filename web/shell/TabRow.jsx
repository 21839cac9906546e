const tabs = [
  { key: 'create', caption: 'TAB 1', label: '☁️ Create & Upload' },
  { key: 'extract', caption: 'TAB 2', label: '🗂️ Extract Deleted' },
];

export default function TabRow({ tab, onSelect }) {
  return (
    <nav className="tabs">
      {tabs.map((item) => (
        <button
          key={item.key}
          type="button"
          className={item.key === tab ? 'tab active' : 'tab'}
          aria-pressed={item.key === tab}
          onClick={() => onSelect(item.key)}
        >
          <span className="tn">{item.caption}</span>
          {item.label}
        </button>
      ))}
    </nav>
  );
}
