import { useCallback, useEffect, useState } from 'react';
import { api, toast } from '../services/index.js';
import AdBanner from './AdBanner.jsx';
import EventTile from './EventTile.jsx';
import LimitDialog from './LimitDialog.jsx';
import { filterEvents, filters } from './eventStatus.js';
import { messageOr } from '../services/failureText.js';
import { eventsLeft } from './plan.js';

export default function DashboardScreen({ meInfo, onNew, onOpen, onContact }) {
  const [events, setEvents] = useState(null);
  const [errorText, setErrorText] = useState('');
  const [filter, setFilter] = useState('all');
  const [tick, setTick] = useState(0);
  const [limitOpen, setLimitOpen] = useState(false);

  // Every raise makes the banner fetch a fresh advertisement.
  const raiseTick = () => setTick((value) => value + 1);

  const load = useCallback(async () => {
    setErrorText('');
    setTick((value) => value + 1);
    try {
      const answer = await api.listEvents();
      setEvents(Array.isArray(answer?.events) ? answer.events : []);
    } catch (failure) {
      const message = messageOr(failure, '');
      setErrorText(message);
      toast.error(message);
      setEvents([]);
    }
  }, []);

  useEffect(() => {
    // Showing the dashboard is a load: it clears the error and raises the tick at once, so the
    // banner fetches again.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    load();
  }, [load]);

  const startNew = () => {
    raiseTick();
    if (eventsLeft(meInfo) === 0) setLimitOpen(true);
    else onNew();
  };

  const kept = events ? filterEvents(events, filter) : [];

  return (
    <main className="body">
      <div className="head">
        <h2>
          My Events {events && <span className="muted">({events.length})</span>}
        </h2>
        <div className="row">
          <button type="button" className="btn btn--sm" onClick={load}>
            ↻ Refresh
          </button>
          <button type="button" className="btn btn--ind" onClick={startNew}>
            + New Event
          </button>
        </div>
      </div>

      <div className="filters">
        {filters.map((item) => (
          <button
            key={item.key}
            type="button"
            className={item.key === filter ? 'fbtn active' : 'fbtn'}
            aria-pressed={item.key === filter}
            onClick={() => {
              setFilter(item.key);
              raiseTick();
            }}
          >
            {item.label}
          </button>
        ))}
      </div>

      {errorText && <div className="alert alert--err">{errorText}</div>}

      {events === null && <div className="muted">Loading…</div>}
      {events && events.length === 0 && (
        <div className="panel muted">No events yet. Click “New Event” to create and upload one.</div>
      )}
      {events && events.length > 0 && kept.length === 0 && <div className="panel muted">No {filter} events.</div>}

      {kept.length > 0 && (
        <div className="tiles">
          {kept.map((event) => (
            <EventTile
              key={event.eventSlug}
              event={event}
              onOpen={() => {
                raiseTick();
                onOpen(event.eventSlug);
              }}
            />
          ))}
        </div>
      )}

      <AdBanner tick={tick} />

      {limitOpen && (
        <LimitDialog maxEvents={meInfo?.maxEvents} onClose={() => setLimitOpen(false)} onContact={onContact} />
      )}
    </main>
  );
}
