// Raw downloads: tile pictures, deletion reports and advertisement images.
import fs from 'node:fs';
import path from 'node:path';
import { HttpError } from '../store.mjs';
import { send } from '../http.mjs';
import { reportCsv, reportPdf } from '../report.mjs';

const imageTypes = {
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.gif': 'image/gif',
  '.svg': 'image/svg+xml',
};

// The event's cover, else its first thumbnail in path order.
function tilePicture(store, event) {
  if (event.coverImage) {
    const cover = store.readFile(event.eventSlug, event.coverImage);
    if (cover) return cover;
  }
  const thumbs = Object.keys(store.eventFiles(event.eventSlug))
    .filter((relpath) => relpath.endsWith('_thumb.webp'))
    .sort();
  for (const relpath of thumbs) {
    const thumb = store.readFile(event.eventSlug, relpath);
    if (thumb) return thumb;
  }
  return null;
}

export const fileRoutes = [
  {
    method: 'GET',
    path: '/api/events/:slug/tile',
    kind: 'tile',
    handle({ res, store, account, params }) {
      const picture = tilePicture(store, store.findEvent(account, params.slug));
      if (!picture) throw new HttpError(404, 'This event has no picture yet.');
      send(res, 200, picture.bytes, { 'Content-Type': picture.info.filetype || 'image/webp' });
    },
  },
  {
    method: 'GET',
    path: '/api/events/:slug/report.:ext',
    kind: 'report',
    handle({ res, store, account, params }) {
      const event = store.findEvent(account, params.slug);
      if (params.ext !== 'csv' && params.ext !== 'pdf') {
        throw new HttpError(404, 'Reports come as csv or pdf.');
      }
      if (!event.hasReport) throw new HttpError(404, 'The client has not submitted a report yet.');
      const name = `${event.eventSlug}-deletion-report.${params.ext}`;
      const disposition = { 'Content-Disposition': `attachment; filename="${name}"` };
      if (params.ext === 'csv') {
        send(res, 200, reportCsv(event.deletions), {
          'Content-Type': 'text/csv; charset=utf-8',
          ...disposition,
        });
      } else {
        send(res, 200, reportPdf(event, event.deletions), {
          'Content-Type': 'application/pdf',
          ...disposition,
        });
      }
    },
  },
  {
    method: 'GET',
    path: '/ads/:name',
    kind: 'ad-image',
    public: true,
    handle({ res, store, params }) {
      const type = imageTypes[path.extname(params.name).toLowerCase()];
      if (!type || params.name.startsWith('.')) throw new HttpError(404, 'No such image.');
      let bytes;
      try {
        bytes = fs.readFileSync(path.join(store.dataDir, 'ads', params.name));
      } catch {
        throw new HttpError(404, 'No such image.');
      }
      send(res, 200, bytes, { 'Content-Type': type });
    },
  },
];
