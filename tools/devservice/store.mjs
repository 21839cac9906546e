// The service's state: the seeded account, sign-in tokens (in memory, hashed), events and
// the files uploaded to them. Events and the file index are kept in the data folder: a
// snapshot, and a journal to which each upload adds one line, so an upload costs the same
// however many files are stored.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

const sha256 = (text) => crypto.createHash('sha256').update(text).digest();

// Compares through fixed-length digests, so neither length nor content leaks through timing.
export function sameSecret(given, expected) {
  return crypto.timingSafeEqual(sha256(String(given)), sha256(String(expected)));
}

export const slugPattern = /^[a-z0-9-]{1,60}$/;

// A relative path that names a file inside its event's folder and nowhere else.
export function isSafeRelpath(relpath) {
  if (typeof relpath !== 'string' || relpath.length === 0 || relpath.length > 500) return false;
  if (relpath.includes('\\') || relpath.includes('\0') || relpath.startsWith('/')) return false;
  return relpath.split('/').every((segment) => segment !== '' && segment !== '.' && segment !== '..');
}

// "A/IMG_1_view.webp" or "A/IMG_1" → "A/IMG_1"
export function photoRel(relpath) {
  return relpath.replace(/_(thumb|view)\.webp$/, '');
}

function atomicWrite(file, data) {
  const temp = `${file}.${process.pid}.${crypto.randomBytes(4).toString('hex')}.tmp`;
  fs.writeFileSync(temp, data);
  fs.renameSync(temp, file);
}

export class Store {
  constructor({ dataDir, account }) {
    this.dataDir = path.resolve(dataDir);
    this.uploadDir = path.join(this.dataDir, 'uploads');
    this.filesDir = path.join(this.dataDir, 'files');
    this.stateFile = path.join(this.dataDir, 'state.json');
    this.journalFile = path.join(this.dataDir, 'journal.jsonl');
    fs.mkdirSync(this.uploadDir, { recursive: true });
    fs.mkdirSync(this.filesDir, { recursive: true });

    this.seed = { ...account };
    this.account = { ...account, active: account.active !== false };
    this.tokens = new Map(); // sha256(token) hex → account e-mail
    this.lastDeviceInfo = null;

    const state = this.#readState();
    this.events = state.events;
    this.files = state.files;
    this.uploadOwners = state.uploadOwners;
    this.#replayJournal();
    // Folded into the snapshot once at start, so the journal holds only this run's uploads.
    this.save();
  }

  #readState() {
    try {
      const state = JSON.parse(fs.readFileSync(this.stateFile, 'utf8'));
      return {
        events: Array.isArray(state.events) ? state.events : [],
        files: state.files && typeof state.files === 'object' ? state.files : {},
        uploadOwners:
          state.uploadOwners && typeof state.uploadOwners === 'object' ? state.uploadOwners : {},
      };
    } catch {
      return { events: [], files: {}, uploadOwners: {} };
    }
  }

  // A line cut off by a crash is the last one and is passed over.
  #replayJournal() {
    let text;
    try {
      text = fs.readFileSync(this.journalFile, 'utf8');
    } catch {
      return;
    }
    for (const line of text.split('\n')) {
      let entry;
      try {
        entry = JSON.parse(line);
      } catch {
        continue;
      }
      this.#apply(entry);
    }
  }

  #apply(entry) {
    if (entry.file) {
      const { event, relpath, info } = entry.file;
      this.files[event] ??= {};
      this.files[event][relpath] = info;
    } else if (entry.owner) {
      this.uploadOwners[entry.owner.id] = entry.owner.email;
    } else if (entry.forget !== undefined) {
      delete this.uploadOwners[entry.forget];
    }
  }

  // One change of an upload: applied, and one line added to the journal.
  #record(entry) {
    this.#apply(entry);
    fs.appendFileSync(this.journalFile, `${JSON.stringify(entry)}\n`);
  }

  // The whole state, for the rare changes of events; the journal is then empty again.
  save() {
    const state = { events: this.events, files: this.files, uploadOwners: this.uploadOwners };
    atomicWrite(this.stateFile, JSON.stringify(state, null, 1));
    fs.rmSync(this.journalFile, { force: true });
  }

  // ---- account and tokens

  photographer() {
    const { studioName, slug, maxEvents, maxPhotosPerEvent, email } = this.account;
    return { studioName, slug, maxEvents, maxPhotosPerEvent, email };
  }

  signIn(email, password) {
    const emailMatches = sameSecret(String(email).trim().toLowerCase(), this.account.email.toLowerCase());
    const passwordMatches = sameSecret(password, this.account.password);
    if (!(emailMatches && passwordMatches)) throw new HttpError(401, 'Invalid email or password.');
    if (!this.account.active) {
      throw new HttpError(403, 'This account is inactive. Please contact your admin.');
    }
    const token = crypto.randomBytes(32).toString('base64url');
    this.tokens.set(sha256(token).toString('hex'), this.account.email);
    return token;
  }

  // The account a bearer token belongs to; throws the answer for a request without one.
  authenticate(authorization) {
    const match = /^Bearer (\S+)$/.exec(authorization ?? '');
    const owner = match ? this.tokens.get(sha256(match[1]).toString('hex')) : undefined;
    if (!owner || owner !== this.account.email) {
      throw new HttpError(401, 'Not signed in or session expired. Please sign in again.');
    }
    if (!this.account.active) {
      throw new HttpError(403, 'This account is inactive. Please contact your admin.');
    }
    return this.account;
  }

  updateAccount(changes) {
    for (const key of ['active', 'maxEvents', 'maxPhotosPerEvent', 'studioName', 'slug']) {
      if (changes[key] !== undefined) this.account[key] = changes[key];
    }
    return { ...this.photographer(), active: this.account.active };
  }

  // ---- events

  ownEvents(owner) {
    return this.events.filter((event) => event.owner === owner.email);
  }

  findEvent(owner, slug) {
    const event = this.events.find((e) => e.owner === owner.email && e.eventSlug === slug);
    if (!event) throw new HttpError(404, 'Event not found.');
    return event;
  }

  eventFiles(slug) {
    return this.files[slug] ?? {};
  }

  // The Event record as the front end reads it.
  publicEvent(event) {
    const files = Object.keys(this.eventFiles(event.eventSlug));
    const totalPhotos = files.filter((relpath) => relpath.endsWith('_view.webp')).length;
    const deletedCount = event.deletions.length;
    let uploadStatus = 'pending';
    if (event.finalized) uploadStatus = 'complete';
    else if (files.length > 0) uploadStatus = 'uploading';
    return {
      eventSlug: event.eventSlug,
      title: event.title,
      clientName: event.clientName,
      galleryPw: event.galleryPw,
      suggestedDeliveryCount: event.suggestedDeliveryCount,
      mode: event.mode,
      status: event.status,
      totalPhotos,
      uploadStatus,
      hasReport: event.hasReport,
      deletedCount,
      remainingCount: Math.max(0, totalPhotos - deletedCount),
      coverImage: event.coverImage,
    };
  }

  createEvent(owner, fields) {
    if (this.events.some((e) => e.eventSlug === fields.eventSlug)) {
      throw new HttpError(409, 'An event with this slug already exists.');
    }
    if (this.ownEvents(owner).length >= owner.maxEvents) {
      throw new HttpError(
        403,
        `Event limit reached (${owner.maxEvents}). Contact your admin to raise your plan limit.`,
      );
    }
    const event = {
      owner: owner.email,
      createdAt: new Date().toISOString(),
      ...fields,
      status: 'open',
      hasReport: false,
      coverImage: '',
      finalized: false,
      deletions: [],
    };
    this.events.unshift(event);
    this.save();
    return event;
  }

  changeEvent(event, changes) {
    Object.assign(event, changes);
    this.save();
    return event;
  }

  deleteEvent(event) {
    this.events = this.events.filter((e) => e !== event);
    delete this.files[event.eventSlug];
    fs.rmSync(path.join(this.filesDir, event.eventSlug), { recursive: true, force: true });
    this.save();
  }

  // ---- uploaded files

  filePath(slug, relpath) {
    if (!slugPattern.test(slug) || !isSafeRelpath(relpath)) {
      throw new HttpError(400, 'Invalid file name.');
    }
    return path.join(this.filesDir, slug, ...relpath.split('/'));
  }

  // Moves a finished upload to its place under the event, replacing an earlier copy.
  fileUpload(sourcePath, { event, relpath, filetype }) {
    const target = this.filePath(event, relpath);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    const bytes = fs.readFileSync(sourcePath);
    atomicWrite(target, bytes);
    const info = {
      filetype,
      size: bytes.length,
      sha256: crypto.createHash('sha256').update(bytes).digest('hex'),
      uploadedAt: new Date().toISOString(),
    };
    this.#record({ file: { event, relpath, info } });
  }

  readFile(slug, relpath) {
    const info = this.eventFiles(slug)[relpath];
    if (!info) return null;
    try {
      return { info, bytes: fs.readFileSync(this.filePath(slug, relpath)) };
    } catch {
      return null;
    }
  }

  noteUploadOwner(uploadId, email) {
    this.#record({ owner: { id: uploadId, email } });
  }

  forgetUpload(uploadId) {
    this.#record({ forget: uploadId });
  }

  // ---- test support

  reset() {
    this.events = [];
    this.files = {};
    this.uploadOwners = {};
    this.tokens.clear();
    this.lastDeviceInfo = null;
    this.account = { ...this.seed, active: this.seed.active !== false };
    fs.rmSync(this.filesDir, { recursive: true, force: true });
    fs.mkdirSync(this.filesDir, { recursive: true });
    for (const name of fs.readdirSync(this.uploadDir)) {
      fs.rmSync(path.join(this.uploadDir, name), { recursive: true, force: true });
    }
    this.save();
  }
}
