// Resumable uploads of the temp folder's files over tus 1.0.0.
import { Upload } from 'tus-js-client';
import { authHeaders, tusEndpoint } from './api.js';
import { readBytes } from './native.js';
import { joinPath } from './paths.js';

export const tempFolderName = '__brindle_temp';

const chunkSize = 6291456;
const retryDelays = [0, 1000, 3000, 6000, 10000];

export function contentTypeFor(relpath) {
  return relpath.endsWith('.json') ? 'application/json' : 'image/webp';
}

// Each value is URI-encoded, so the text holds no ":" and no record key of one file can
// start with the key prefix of another.
export function uploadFingerprint({ slug, relpath, filetype, size, endpoint }) {
  return ['brn', slug, relpath, filetype, size, endpoint]
    .map((value) => encodeURIComponent(String(value)))
    .join('|');
}

function resumable(record) {
  return !record.uploadUrl || String(record.uploadUrl).startsWith('https://');
}

function uploadOne(blob, { endpoint, headers, slug, relpath, filetype }) {
  const fingerprint = uploadFingerprint({ slug, relpath, filetype, size: blob.size, endpoint });
  return new Promise((resolve, reject) => {
    const upload = new Upload(blob, {
      endpoint,
      chunkSize,
      retryDelays,
      headers,
      metadata: { event: slug, relpath, filetype },
      fingerprint: () => Promise.resolve(fingerprint),
      removeFingerprintOnSuccess: true,
      onSuccess: () => resolve(),
      onError: (error) => reject(error),
    });
    upload
      .findPreviousUploads()
      .then(
        (records) => {
          const record = records.find(resumable);
          if (record) upload.resumeFromPreviousUpload(record);
        },
        () => undefined,
      )
      .then(() => upload.start())
      .catch(reject);
  });
}

// The next file is read while the current one uploads (at most two files held). Its read is
// settled quietly here and awaited at its own turn, so a failed read still surfaces there,
// with the host's text and nothing of it sent.
function readAhead(folder, relpath) {
  const reading = readBytes(joinPath(folder, `${tempFolderName}/${relpath}`));
  reading.catch(() => undefined);
  return reading;
}

export async function uploadTempFiles(folder, relpaths, slug, options = {}) {
  const { onProgress, signal } = options ?? {};
  // Taken once: every request of this call carries them, even after a sign-out.
  const endpoint = tusEndpoint();
  const headers = authHeaders();
  const total = relpaths.length;
  let done = 0;
  let next = null;

  for (const [index, relpath] of relpaths.entries()) {
    if (signal?.aborted) throw new Error('Upload cancelled.');
    const bytes = await (next ?? readAhead(folder, relpath));
    next = index + 1 < total && !signal?.aborted ? readAhead(folder, relpaths[index + 1]) : null;
    const filetype = contentTypeFor(relpath);
    const blob = new Blob([bytes], { type: filetype });
    await uploadOne(blob, { endpoint, headers, slug, relpath, filetype });
    done += 1;
    onProgress?.({ done, total, current: relpath });
  }
}
