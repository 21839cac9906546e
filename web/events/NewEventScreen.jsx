import { useEffect, useRef, useState } from 'react';
import { generatePassword, pickBannerImage, pickFolder, scanAlbums, slugify, toast } from '../services/index.js';
import EventDetailsPanel from './EventDetailsPanel.jsx';
import GalleryTypePanel from './GalleryTypePanel.jsx';
import OriginalsFolderPanel from './OriginalsFolderPanel.jsx';
import ProgressPanel from './ProgressPanel.jsx';
import { messageOrPlain } from '../services/failureText.js';
import { runNewEventFlow } from './newEventFlow.js';
import {
  PHASES,
  isBusy,
  newEventBody,
  photoLimit,
  scanProblem,
  startProblem,
} from './newEventRules.js';

const EMPTY_PROGRESS = { done: 0, total: 0, album: '' };

export default function NewEventScreen({ meInfo, onDone, onCancel }) {
  const [form, setForm] = useState(() => ({
    title: '',
    clientName: '',
    password: generatePassword(),
    suggestedCount: 500,
  }));
  const [mode, setMode] = useState('selection');
  const [coverPath, setCoverPath] = useState('');
  const [folder, setFolder] = useState('');
  const [scan, setScan] = useState(null);
  const [error, setError] = useState('');
  const [phase, setPhase] = useState(PHASES.idle);
  const [progress, setProgress] = useState(EMPTY_PROGRESS);

  const mounted = useRef(true);
  const listenerRelease = useRef(null);
  const flowRunning = useRef(false);
  const scanTicket = useRef(0);
  // A flow outlives renders and the screen itself; it reports to the newest callback.
  const latestOnDone = useRef(onDone);
  latestOnDone.current = onDone;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      const release = listenerRelease.current;
      listenerRelease.current = null;
      if (release) release();
    };
  }, []);

  const limit = photoLimit(meInfo);
  const busy = isBusy(phase);

  const setField = (name, value) => setForm((prev) => ({ ...prev, [name]: value }));

  const chooseFolder = async () => {
    setError('');
    let chosen;
    try {
      chosen = await pickFolder('Select your originals folder');
    } catch (failure) {
      showFailure(failure);
      return;
    }
    if (!chosen || !mounted.current) return;
    // Only the answer for the folder chosen last may show or be used.
    const ticket = ++scanTicket.current;
    setFolder(chosen);
    setScan(null);
    try {
      const result = await scanAlbums(chosen);
      if (!mounted.current || ticket !== scanTicket.current) return;
      setScan(result);
      const problem = scanProblem(result, limit);
      if (problem) {
        setError(problem);
        toast.error(problem);
      }
    } catch (failure) {
      if (!mounted.current || ticket !== scanTicket.current) return;
      showFailure(failure);
    }
  };

  const showFailure = (failure) => {
    const text = messageOrPlain(failure);
    if (mounted.current) setError(text);
    toast.error(text);
  };

  const chooseCover = async () => {
    setError('');
    try {
      const chosen = await pickBannerImage();
      if (chosen && mounted.current) setCoverPath(chosen);
    } catch (failure) {
      showFailure(failure);
    }
  };

  const start = () => {
    if (flowRunning.current) return;
    setError('');
    const problem = startProblem({ title: form.title, folder, scan, limit });
    if (problem) {
      setError(problem);
      return;
    }
    flowRunning.current = true;
    const slug = slugify(form.title);
    const run = {
      folder,
      slug,
      coverPath,
      body: newEventBody({
        title: form.title,
        clientName: form.clientName,
        password: form.password,
        suggestedDeliveryCount: form.suggestedCount,
        slug,
        mode,
      }),
    };
    const whileShown = (fn) => (value) => {
      if (mounted.current) fn(value);
    };
    const hooks = {
      setPhase: whileShown(setPhase),
      setProgress: whileShown(setProgress),
      showError: whileShown(setError),
      holdListener: (release) => {
        if (release && !mounted.current) {
          release();
          return;
        }
        listenerRelease.current = release;
      },
      onDone: (slug) => latestOnDone.current?.(slug),
    };
    runNewEventFlow(run, hooks).finally(() => {
      flowRunning.current = false;
    });
  };

  const startDisabled = busy || !scan || scan.total === 0;

  return (
    <div className="body">
      <div className="head">
        <h2>New Event</h2>
        <button type="button" className="btn btn--sm" onClick={() => onCancel()} disabled={busy}>
          ← Back
        </button>
      </div>
      {error && <div className="alert alert--err">{error}</div>}
      <GalleryTypePanel mode={mode} onChange={setMode} disabled={busy} />
      <EventDetailsPanel
        form={form}
        onField={setField}
        onGenerate={() => setField('password', generatePassword())}
        coverPath={coverPath}
        onChooseCover={chooseCover}
        onClearCover={() => setCoverPath('')}
        disabled={busy}
      />
      <OriginalsFolderPanel folder={folder} scan={scan} onChoose={chooseFolder} disabled={busy} />
      {busy && <ProgressPanel phase={phase} progress={progress} />}
      <div className="row">
        <button type="button" className="btn btn--green" onClick={start} disabled={startDisabled}>
          {scan && scan.has_temp ? 'Resume upload' : 'Start upload'}
        </button>
      </div>
    </div>
  );
}
