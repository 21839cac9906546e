export const statusBadges = {
  open: { className: 'badge--wait', label: 'Awaiting client' },
  submitted: { className: 'badge--sub', label: 'Client submitted' },
  files_moved: { className: 'badge--done', label: 'Files sorted' },
};

export function statusBadge(status) {
  return Object.hasOwn(statusBadges, status) ? statusBadges[status] : statusBadges.open;
}

export function isCompleted(event) {
  return event?.status === 'submitted' || event?.status === 'files_moved';
}

export const filters = [
  { key: 'all', label: 'All' },
  { key: 'pending', label: 'Pending' },
  { key: 'completed', label: 'Completed' },
];

export function filterEvents(events, filter) {
  if (filter === 'pending') return events.filter((event) => !isCompleted(event));
  if (filter === 'completed') return events.filter(isCompleted);
  return events;
}

export function figuresLine(event) {
  if (event.hasReport === true) {
    return `${event.deletedCount ?? 0} deleted · ${event.remainingCount ?? 0} to deliver`;
  }
  return `${event.totalPhotos ?? 0} photos`;
}
