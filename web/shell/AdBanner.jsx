import { useCallback, useEffect, useState } from 'react';
import { api } from '../services/index.js';
import { openQuietly } from './openQuietly.js';

export const adRefreshMs = 300000;

export default function AdBanner({ tick }) {
  const [ad, setAd] = useState(null);

  // Overlapping fetches are fine: the answer that arrives last is the one shown. The state
  // changes only when an answer has come.
  const fetchAd = useCallback(() => {
    new Promise((resolve) => resolve(api.adRandom())).then(
      (found) => setAd(found && found.imageUrl ? found : null),
      () => setAd(null),
    );
  }, []);

  useEffect(() => {
    fetchAd();
  }, [tick, fetchAd]);

  useEffect(() => {
    const timer = setInterval(fetchAd, adRefreshMs);
    return () => clearInterval(timer);
  }, [fetchAd]);

  if (!ad) return null;
  const source = api.absolute(ad.imageUrl);
  return (
    <div className="adbanner">
      <img
        src={source}
        alt="Advertisement"
        referrerPolicy="no-referrer"
        style={{ cursor: ad.link ? 'pointer' : 'default' }}
        onClick={() => {
          if (ad.link) openQuietly(ad.link);
        }}
        onError={() => console.warn('[ad] image failed to load:', source)}
      />
    </div>
  );
}
