import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as services from '../services/index.js';
import { resetServiceDoubles } from '../test/serviceDoubles.js';
import { runNewEventFlow } from './newEventFlow.js';
import { compressionPresets, newEventBody } from './newEventRules.js';

vi.mock('../services/index.js', async (original) => (await import('../test/serviceDoubles.js')).serviceDoubles(original));

const fakes = services;
const shootFolder = '/shoots/ann-bo';
const recordPath = `${shootFolder}/__brindle_temp/_event.json`;
const recordOf = (slug) => new TextEncoder().encode(JSON.stringify({ eventSlug: slug }));
const recordNow = () => (fakes.files.has(recordPath) ? new TextDecoder().decode(fakes.files.get(recordPath)) : null);

function makeRun(over = {}) {
  const slug = over.slug ?? 'ann-bo';
  return {
    folder: shootFolder,
    slug,
    coverPath: '',
    body: newEventBody({ title: 'Ann & Bo', clientName: 'Ann', password: 'pw2345', suggestedDeliveryCount: 500, slug, mode: 'selection' }),
    ...over,
  };
}

// Screen stand-in: records what the flow asks of the screen into the same journal.
function makeHooks() {
  const hooks = {
    phases: [],
    progress: [],
    errors: [],
    held: [],
    setPhase: vi.fn((phase) => {
      hooks.phases.push(phase);
      fakes.journal.push(['phase', phase]);
    }),
    setProgress: vi.fn((record) => hooks.progress.push(record)),
    showError: vi.fn((text) => hooks.errors.push(text)),
    holdListener: vi.fn((release) => hooks.held.push(release)),
    onDone: vi.fn((slug) => fakes.journal.push(['onDone', slug])),
    confirmExisting: vi.fn(async (dialog) => {
      fakes.journal.push(['confirm', dialog.question]);
      return true;
    }),
  };
  return hooks;
}

const names = () => fakes.journal.map(([name]) => name);
const count = (name) => names().filter((n) => n === name).length;

beforeEach(() => {
  resetServiceDoubles(fakes);
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('a full run', () => {
  it('creates, compresses, adds the cover, uploads, finalizes, sets the cover and cleans up in order', async () => {
    const run = makeRun({ coverPath: '/pics/cover.jpg' });
    const hooks = makeHooks();

    await expect(runNewEventFlow(run, hooks)).resolves.toBe(true);

    expect(fakes.journal).toEqual([
      ['getEvent', 'ann-bo'],
      ['createEvent', run.body],
      ['phase', 'compress'],
      ['listen'],
      ['makeFolder', `${shootFolder}/__brindle_temp`],
      ['writeFile', recordPath, '{"eventSlug":"ann-bo"}'],
      ['compressEvent', shootFolder, compressionPresets],
      ['unlisten'],
      ['compressCover', shootFolder, '/pics/cover.jpg'],
      ['phase', 'upload'],
      ['uploadTempFiles', shootFolder, ['A/p_thumb.webp', 'A/p_view.webp', '_dims.json', 'cover.webp'], 'ann-bo'],
      ['phase', 'finalize'],
      ['finalize', 'ann-bo'],
      ['updateEvent', 'ann-bo', { coverImage: 'cover.webp' }],
      ['deleteTemp', shootFolder],
      ['phase', 'done'],
      ['onDone', 'ann-bo'],
    ]);
    expect(compressionPresets).toEqual({ thumbW: 400, thumbQ: 74, viewW: 1400, viewQ: 83 });
    expect(fakes.loggedTexts()).toEqual([
      'start slug=ann-bo',
      'event created',
      'compressed photos=1 files=3',
      'cover compressed',
      'upload complete',
      'cover set',
      'finalized + temp deleted',
    ]);
    for (const [folder] of fakes.debugLog.mock.calls) expect(folder).toBe(shootFolder);
    expect(console.log).toHaveBeenCalledWith('[brn]', 'event created');
    expect(fakes.toast.error).not.toHaveBeenCalled();
    expect(hooks.errors).toEqual([]);
  });

  it('resumes into the event of this folder\'s earlier attempt without creating or changing it, asking nothing', async () => {
    fakes.files.set(recordPath, recordOf('ann-bo'));
    fakes.api.getEvent.mockImplementationOnce(async () => ({ event: { eventSlug: 'ann-bo' } }));
    const hooks = makeHooks();
    await runNewEventFlow(makeRun(), hooks);

    expect(hooks.confirmExisting).not.toHaveBeenCalled();
    expect(fakes.api.createEvent).not.toHaveBeenCalled();
    expect(fakes.api.updateEvent).not.toHaveBeenCalled();
    expect(fakes.loggedTexts().slice(0, 2)).toEqual(['start slug=ann-bo', 'event exists (resume)']);
    expect(fakes.api.finalize).toHaveBeenCalledWith('ann-bo');
  });

  it.each([
    ['its title', { eventSlug: 'ann-bo', title: 'Ann & Bo Wedding' }, 'Ann & Bo Wedding'],
    ['the slug when it has no title', { eventSlug: 'ann-bo' }, 'ann-bo'],
  ])('asks before uploading into an event this folder did not start, naming %s', async (_n, event, name) => {
    fakes.api.getEvent.mockImplementationOnce(async () => ({ event }));
    const hooks = makeHooks();
    await expect(runNewEventFlow(makeRun(), hooks)).resolves.toBe(true);
    expect(fakes.api.getEvent).toHaveBeenCalledWith('ann-bo');
    expect(fakes.journal[0]).toEqual(['confirm', `An event named ${name} already exists. Upload these photos into it?`]);
    expect(fakes.api.createEvent).not.toHaveBeenCalled();
    expect(fakes.loggedTexts()[1]).toBe('event exists (resume)');
    expect(hooks.onDone).toHaveBeenCalledWith('ann-bo');
  });

  // how the question ends, its answer, the log, the inline text, the error toasts
  it.each([
    ['declined', false, ['start slug=ann-bo'], ['The photos were not uploaded. Choose another title to create a new event instead.'], []],
    ['left without anyone to ask', null,
      ['start slug=ann-bo', 'event exists (not confirmed, screen left): stopped, nothing uploaded'], [],
      [['Nothing was uploaded for Ann & Bo: an event with this title already exists. Start the upload again to choose whether the photos go into it.']]],
  ])('a question %s leaves the event and the folder untouched', async (_name, answer, logged, shown, toasts) => {
    fakes.api.getEvent.mockImplementationOnce(async () => ({ event: { title: 'Cleo & Dan' } }));
    const hooks = makeHooks();
    hooks.confirmExisting.mockImplementationOnce(async () => answer);
    await expect(runNewEventFlow(makeRun(), hooks)).resolves.toBe(false);
    expect(hooks.confirmExisting).toHaveBeenCalledTimes(1);
    expect(names()).toEqual([]); // nothing created, compressed, uploaded or removed
    expect(hooks.phases).toEqual([]);
    expect(hooks.errors).toEqual(shown);
    expect(fakes.toast.error.mock.calls).toEqual(toasts);
    expect(hooks.onDone).not.toHaveBeenCalled();
    expect(fakes.loggedTexts()).toEqual(logged);
  });

  it('runs with an empty slug as well', async () => {
    const hooks = makeHooks();
    await runNewEventFlow(makeRun({ slug: '' }), hooks);
    expect(fakes.loggedTexts()[0]).toBe('start slug=');
    expect(hooks.onDone).toHaveBeenCalledWith('');
  });

  it('logs every 25th uploaded file and shows each upload record', async () => {
    const relpaths = Array.from({ length: 59 }, (_, i) => `A/p${i}_view.webp`).concat('_dims.json');
    fakes.compressEvent.mockImplementationOnce(async () => ({ relpaths, total: 30 }));
    const hooks = makeHooks();
    await runNewEventFlow(makeRun(), hooks);

    const logged = fakes.loggedTexts();
    expect(logged.filter((t) => t.startsWith('uploaded '))).toEqual(['uploaded 25/60', 'uploaded 50/60']);
    expect(logged.indexOf('upload complete')).toBe(logged.indexOf('uploaded 50/60') + 1);
    expect(hooks.progress[0]).toEqual({ done: 0, total: 60, album: '' });
    expect(hooks.progress.at(-1)).toEqual({ done: 60, total: 60, current: '_dims.json' });
  });

  it('feeds compression progress to the screen only while compressing', async () => {
    fakes.compressEvent.mockImplementationOnce(async () => {
      fakes.emitProgress({ done: 1, total: 2, album: 'A' });
      fakes.emitProgress({ done: 2, total: 2, album: 'B' });
      return { relpaths: ['A/a_thumb.webp', 'A/a_view.webp', '_dims.json'], total: 2 };
    });
    const hooks = makeHooks();
    await runNewEventFlow(makeRun(), hooks);
    fakes.emitProgress({ done: 9, total: 9, album: 'late' });

    expect(hooks.progress.slice(0, 2)).toEqual([
      { done: 1, total: 2, album: 'A' },
      { done: 2, total: 2, album: 'B' },
    ]);
    expect(hooks.progress.some((p) => p.album === 'late')).toBe(false);
  });
});

describe('the temp folder\'s record of its event', () => {
  const existingEvent = async () => ({ event: { title: 'Cleo & Dan' } });
  const reject = (value) => async () => {
    throw value;
  };

  // what the folder holds, whether the flow asks before uploading into the existing event
  it.each([
    ['a record of this slug', () => fakes.files.set(recordPath, recordOf('ann-bo')), false],
    ['a record of another slug', () => fakes.files.set(recordPath, recordOf('birch-day')), true],
    ['a record of the empty slug', () => fakes.files.set(recordPath, recordOf('')), true],
    ['no record', () => {}, true],
    ['an unreadable record', () => fakes.files.set(recordPath, new Uint8Array([0xff, 0x00])), true],
    ['a record the host cannot read', () => fakes.readBytes.mockImplementationOnce(reject(`read ${recordPath}: Permission denied (os error 13)`)), true],
  ])('with %s', async (_name, arrange, asks) => {
    arrange();
    fakes.api.getEvent.mockImplementationOnce(existingEvent);
    const hooks = makeHooks();
    await expect(runNewEventFlow(makeRun(), hooks)).resolves.toBe(true);
    expect(hooks.confirmExisting).toHaveBeenCalledTimes(asks ? 1 : 0);
    expect(fakes.loggedTexts().slice(0, 2)).toEqual(['start slug=ann-bo', 'event exists (resume)']);
    expect(recordNow()).toBe('{"eventSlug":"ann-bo"}');
  });

  it('is read only when the event exists', async () => {
    await runNewEventFlow(makeRun(), makeHooks());
    expect(fakes.readBytes).not.toHaveBeenCalled();
  });

  it('is written for the run\'s slug before the compression starts, and stays when the compression fails', async () => {
    fakes.files.set(recordPath, recordOf('birch-day'));
    fakes.compressEvent.mockImplementationOnce(async () => {
      fakes.journal.push(['record while compressing', recordNow()]);
      throw 'A/IMG_2.jpg: Format error decoding Jpeg: Bogus marker length';
    });
    await runNewEventFlow(makeRun({ slug: 'cleo-dan' }), makeHooks());
    expect(fakes.journal).toContainEqual(['record while compressing', '{"eventSlug":"cleo-dan"}']);
    expect(recordNow()).toBe('{"eventSlug":"cleo-dan"}');
  });

  // a run that stops before compressing leaves the folder's record as it was:
  // whether the slug's event exists, what else goes wrong
  it.each([
    ['the question declined', true, (hooks) => hooks.confirmExisting.mockImplementationOnce(async () => false)],
    ['the question left unasked', true, (hooks) => hooks.confirmExisting.mockImplementationOnce(async () => null)],
    ['a creation the service refuses', false, () => {
      fakes.api.createEvent.mockImplementationOnce(reject(new Error('Event limit reached')));
    }],
    ['a listener that cannot be registered', false, () => {
      fakes.onCompressProgress.mockImplementationOnce(reject('event.listen not allowed'));
    }],
  ])('%s', async (_name, exists, arrange) => {
    fakes.files.set(recordPath, recordOf('birch-day'));
    if (exists) fakes.api.getEvent.mockImplementationOnce(existingEvent);
    const hooks = makeHooks();
    arrange(hooks);
    await expect(runNewEventFlow(makeRun(), hooks)).resolves.toBe(false);
    expect(names().filter((n) => n === 'makeFolder' || n === 'writeFile' || n === 'compressEvent')).toEqual([]);
    expect(recordNow()).toBe('{"eventSlug":"birch-day"}');
  });

  // a record that cannot be made changes nothing else: the run goes on as it would
  it.each([
    ['a temp folder that cannot be made', (f) => f.makeFolder, `mkdir ${shootFolder}/__brindle_temp: File exists (os error 17)`],
    ['a record that cannot be written', (f) => f.writeFile, `write ${recordPath}: Permission denied (os error 13)`],
  ])('%s', async (_name, pick, text) => {
    pick(fakes).mockImplementationOnce(reject(text));
    const hooks = makeHooks();
    await expect(runNewEventFlow(makeRun(), hooks)).resolves.toBe(true);
    expect(fakes.loggedTexts()).toEqual([
      'start slug=ann-bo',
      'event created',
      'compressed photos=1 files=3',
      'upload complete',
      'finalized + temp deleted',
    ]);
    expect(hooks.errors).toEqual([]);
    expect(fakes.toast.error).not.toHaveBeenCalled();
  });
});

describe('the progress listener', () => {
  it('is held while compressing and released once even when the screen releases it too', async () => {
    let heldDuringCompression;
    const hooks = makeHooks();
    fakes.compressEvent.mockImplementationOnce(async () => {
      heldDuringCompression = hooks.held.at(-1);
      heldDuringCompression(); // the screen is left mid-compression
      return { relpaths: ['_dims.json'], total: 0 };
    });
    await runNewEventFlow(makeRun(), hooks);

    expect(typeof heldDuringCompression).toBe('function');
    expect(hooks.held.at(-1)).toBeNull();
    expect(count('listen')).toBe(1);
    expect(count('unlisten')).toBe(1);
  });

  it.each([
    ['an answer', async () => ({ relpaths: ['_dims.json'], total: 0 })],
    ['a failure', async () => { throw 'Folder does not exist.'; }],
  ])('is removed when the compression ends with %s', async (_name, outcome) => {
    fakes.compressEvent.mockImplementationOnce(outcome);
    await runNewEventFlow(makeRun(), makeHooks());
    expect(names().filter((n) => n === 'listen' || n === 'unlisten')).toEqual(['listen', 'unlisten']);
    expect(fakes.progressListeners.size).toBe(0);
  });
});

describe('the cover steps never fail the flow', () => {
  it('skips a cover the host cannot make', async () => {
    fakes.compressCover.mockImplementationOnce(async () => {
      throw 'Unsupported image format: webp';
    });
    const hooks = makeHooks();
    await runNewEventFlow(makeRun({ coverPath: '/pics/c.webp' }), hooks);

    expect(fakes.loggedTexts()).toContain('cover skipped: Unsupported image format: webp');
    expect(fakes.uploadTempFiles.mock.calls[0][1]).not.toContain('cover.webp');
    expect(fakes.api.updateEvent).not.toHaveBeenCalled();
    expect(hooks.onDone).toHaveBeenCalledWith('ann-bo');
    expect(fakes.toast.error).not.toHaveBeenCalled();
    expect(hooks.errors).toEqual([]);
  });

  it('notes a refused cover update and still cleans up', async () => {
    fakes.api.updateEvent.mockImplementationOnce(async () => {
      throw new Error('Invalid cover');
    });
    const hooks = makeHooks();
    await runNewEventFlow(makeRun({ coverPath: '/pics/c.jpg' }), hooks);

    const logged = fakes.loggedTexts();
    expect(logged.slice(-2)).toEqual(['cover set failed: Error: Invalid cover', 'finalized + temp deleted']);
    expect(fakes.deleteTemp).toHaveBeenCalledWith(shootFolder);
    expect(hooks.onDone).toHaveBeenCalled();
    expect(fakes.toast.error).not.toHaveBeenCalled();
  });

  it('skips both cover steps when no cover was chosen', async () => {
    await runNewEventFlow(makeRun(), makeHooks());
    expect(fakes.compressCover).not.toHaveBeenCalled();
    expect(fakes.api.updateEvent).not.toHaveBeenCalled();
  });
});

describe('the failure path', () => {
  const reject = (value) => async () => {
    throw value;
  };
  // step to break, how it fails, shown text, log lines before the error line
  it.each([
    ['createEvent', (f) => f.api.createEvent, new Error('Event limit reached'), 'Event limit reached',
      ['start slug=ann-bo']],
    ['listener registration', (f) => f.onCompressProgress, 'event.listen not allowed', 'event.listen not allowed',
      ['start slug=ann-bo', 'event created']],
    ['compressEvent', (f) => f.compressEvent, 'Folder does not exist.', 'Folder does not exist.',
      ['start slug=ann-bo', 'event created']],
    ['uploadTempFiles', (f) => f.uploadTempFiles, new Error('tus: failed to upload chunk at offset 0'),
      'tus: failed to upload chunk at offset 0',
      ['start slug=ann-bo', 'event created', 'compressed photos=1 files=3', 'cover compressed']],
    ['finalize', (f) => f.api.finalize, { status: 502 }, '{"status":502}',
      ['start slug=ann-bo', 'event created', 'compressed photos=1 files=3', 'cover compressed', 'upload complete']],
    ['deleteTemp', (f) => f.deleteTemp, 'Permission denied (os error 13)', 'Permission denied (os error 13)',
      ['start slug=ann-bo', 'event created', 'compressed photos=1 files=3', 'cover compressed', 'upload complete', 'cover set']],
  ])('a failing %s', async (_step, pick, failure, text, before) => {
    pick(fakes).mockImplementationOnce(reject(failure));
    const hooks = makeHooks();

    await expect(runNewEventFlow(makeRun({ coverPath: '/pics/c.jpg' }), hooks)).resolves.toBe(false);

    expect(fakes.loggedTexts()).toEqual([...before, `ERROR: ${text}`]);
    expect(console.log).toHaveBeenLastCalledWith('[brn]', `ERROR: ${text}`);
    expect(hooks.errors).toEqual([text]);
    expect(fakes.toast.error).toHaveBeenCalledTimes(1);
    expect(fakes.toast.error).toHaveBeenCalledWith(text);
    expect(hooks.phases.at(-1)).toBe('idle');
    expect(hooks.phases).not.toContain('done');
    expect(hooks.onDone).not.toHaveBeenCalled();
    expect(fakes.api.deleteEvent).not.toHaveBeenCalled();
    expect(count('listen')).toBe(count('unlisten'));
  });

  it('logs a multi-line failure as one line and shows it unchanged', async () => {
    fakes.api.finalize.mockImplementationOnce(reject(new Error('Bad gateway\n<html>')));
    const hooks = makeHooks();
    await runNewEventFlow(makeRun(), hooks);
    expect(fakes.loggedTexts().at(-1)).toBe('ERROR: Bad gateway <html>');
    expect(hooks.errors).toEqual(['Bad gateway\n<html>']);
    expect(fakes.toast.error).toHaveBeenCalledWith('Bad gateway\n<html>');
  });

  it('treats any failed probe as an absent event', async () => {
    fakes.api.getEvent.mockImplementationOnce(reject(new TypeError('Load failed')));
    const hooks = makeHooks();
    await runNewEventFlow(makeRun(), hooks);
    expect(fakes.api.createEvent).toHaveBeenCalledTimes(1);
    expect(hooks.onDone).toHaveBeenCalled();
  });
});

describe('logging never holds up the flow', () => {
  it.each([
    ['a log call that never answers', () => new Promise(() => {})],
    ['a log call that rejects', async () => { throw 'disk full'; }],
    ['a log call that throws', () => { throw new Error('bridge gone'); }],
  ])('%s', async (_name, impl) => {
    fakes.debugLog.mockImplementation(impl);
    const hooks = makeHooks();
    await expect(runNewEventFlow(makeRun(), hooks)).resolves.toBe(true);
    expect(hooks.onDone).toHaveBeenCalledWith('ann-bo');
  });
});
