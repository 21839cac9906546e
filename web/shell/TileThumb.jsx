import { useEffect, useState } from 'react';
import { api, authHeaders } from '../services/index.js';

export default function TileThumb({ slug }) {
  const [picture, setPicture] = useState(null);

  useEffect(() => {
    let current = true;
    let objectUrl = null;
    setPicture(null);
    (async () => {
      try {
        const response = await fetch(api.tileUrl(slug), { headers: authHeaders() });
        if (!response.ok) return;
        const blob = await response.blob();
        // The tile went away or shows another event: make no URL that nobody would revoke.
        if (!current) return;
        objectUrl = URL.createObjectURL(blob);
        setPicture(objectUrl);
      } catch {
        /* the placeholder stays */
      }
    })();
    return () => {
      current = false;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [slug]);

  return (
    <div className="tile-thumb">
      {picture ? <img src={picture} alt="" /> : <span className="tile-thumb__ph">📷</span>}
    </div>
  );
}
