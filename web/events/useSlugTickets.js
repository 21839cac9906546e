// Which event the Event Detail screen shows now, for answers that arrive later. A call takes
// a ticket when it starts; the ticket names the slug the call is about and tells whether that
// slug is still the one shown (no longer once another slug is handed in or the screen is gone).
import { useCallback, useLayoutEffect, useRef } from 'react';

export function useSlugTickets(slug) {
  const shown = useRef(null);
  // Set at commit, before any effect or later event handler can take a ticket.
  useLayoutEffect(() => {
    shown.current = slug;
    return () => {
      shown.current = null;
    };
  }, [slug]);
  return useCallback(() => {
    const about = shown.current;
    return { slug: about, current: () => about !== null && shown.current === about };
  }, []);
}
