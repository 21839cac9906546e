// Plan figures held by the root component until the service answers.
export const defaultMeInfo = Object.freeze({ eventCount: 0, maxEvents: 1, maxPhotosPerEvent: 1000 });

// The service may leave figures out or send 0; a plan never allows zero events or photos.
export function planFigures(me) {
  const photographer = me?.photographer ?? {};
  return {
    eventCount: me?.eventCount || 0,
    maxEvents: photographer.maxEvents || 1,
    maxPhotosPerEvent: photographer.maxPhotosPerEvent || 1000,
  };
}

export function eventsLeft(meInfo) {
  return Math.max(0, (meInfo?.maxEvents || 0) - (meInfo?.eventCount || 0));
}

export function planLine(meInfo) {
  return `${meInfo.eventCount} / ${meInfo.maxEvents} events · ${eventsLeft(meInfo)} left`;
}
