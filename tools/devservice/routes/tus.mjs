// The tus 1.0.0 endpoint. Every finished upload is filed under its event and relative path.
import path from 'node:path';
import { FileStore } from '@tus/file-store';
import { Server } from '@tus/server';
import { HttpError, isSafeRelpath, slugPattern } from '../store.mjs';

export const tusPath = '/api/tus';
const maxUploadSize = 512 * 1024 * 1024;

// Hook failures are answered as plain text, as the tus handlers answer theirs.
function refusal(error) {
  if (error instanceof HttpError) return { status_code: error.status, body: `${error.message}\n` };
  throw error;
}

function accountOf(store, req) {
  try {
    return store.authenticate(req.headers.get('authorization'));
  } catch (error) {
    throw refusal(error);
  }
}

export function createTusServer(store, pageOrigin) {
  const datastore = new FileStore({ directory: store.uploadDir });

  const tus = new Server({
    path: tusPath,
    datastore,
    maxSize: maxUploadSize,
    // The upload URL then follows the endpoint's own scheme and host, TLS included.
    relativeLocation: true,
    allowedOrigins: (origin) => origin === pageOrigin,

    async onIncomingRequest(req, uploadId) {
      const account = accountOf(store, req);
      const owner = store.uploadOwners[uploadId];
      if (req.method !== 'POST' && owner !== undefined && owner !== account.email) {
        throw { status_code: 404, body: 'The file for this url was not found\n' };
      }
    },

    async onUploadCreate(req, upload) {
      const account = accountOf(store, req);
      const { event, relpath, filetype } = upload.metadata ?? {};
      if (typeof event !== 'string' || !slugPattern.test(event)) {
        throw { status_code: 400, body: 'Upload-Metadata needs the event slug.\n' };
      }
      try {
        store.findEvent(account, event);
      } catch (error) {
        throw refusal(error);
      }
      if (!isSafeRelpath(relpath)) {
        throw { status_code: 400, body: 'Upload-Metadata needs a relative path inside the event.\n' };
      }
      if (typeof filetype !== 'string' || filetype.length > 100) {
        throw { status_code: 400, body: 'Upload-Metadata needs the file type.\n' };
      }
      store.noteUploadOwner(upload.id, account.email);
      return { metadata: upload.metadata };
    },

    async onUploadFinish(req, upload) {
      const { event, relpath, filetype } = upload.metadata;
      try {
        store.findEvent({ email: store.uploadOwners[upload.id] }, event);
        store.fileUpload(path.join(store.uploadDir, upload.id), { event, relpath, filetype });
      } catch (error) {
        throw refusal(error);
      }
      // Filed: the partial copy is no longer needed, and a later HEAD finds nothing to resume.
      await datastore.remove(upload.id).catch(() => undefined);
      store.forgetUpload(upload.id);
      return {};
    },
  });

  // Uploads not yet finished, for the test hooks.
  async function pendingUploads() {
    const ids = (await datastore.configstore.list?.()) ?? [];
    const uploads = [];
    for (const id of ids) {
      try {
        const upload = await datastore.getUpload(id);
        uploads.push({ id, offset: upload.offset, size: upload.size, metadata: upload.metadata });
      } catch {
        // Vanished meanwhile.
      }
    }
    return uploads;
  }

  return { handle: (req, res) => tus.handle(req, res), pendingUploads };
}
