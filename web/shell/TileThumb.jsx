import { useEffect, useState } from 'react';
import { api, authHeaders } from '../services/index.js';

export default function TileThumb({ slug }) {
  // The picture names its slug, so a tile that shows another event never shows the old one.
  const [picture, setPicture] = useState(null);

  useEffect(() => {
    let current = true;
    let objectUrl = null;
    (async () => {
      try {
        const response = await fetch(api.tileUrl(slug), { headers: authHeaders() });
        if (!response.ok) return;
        const blob = await response.blob();
        // The tile went away or shows another event: make no URL that nobody would revoke.
        if (!current) return;
        objectUrl = URL.createObjectURL(blob);
        setPicture({ slug, url: objectUrl });
      } catch {
        /* the placeholder stays */
      }
    })();
    return () => {
      current = false;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
    };
  }, [slug]);

  const shown = picture && picture.slug === slug ? picture.url : null;
  return (
    <div className="tile-thumb">
      {shown ? <img src={shown} alt="" /> : <span className="tile-thumb__ph">📷</span>}
    </div>
  );
}
