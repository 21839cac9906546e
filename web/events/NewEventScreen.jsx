import { useEffect, useRef, useState } from 'react';
import {
  confirmAction,
  generatePassword,
  pickBannerImage,
  pickFolder,
  scanAlbums,
  slugify,
  toast,
} from '../services/index.js';
import EventDetailsPanel from './EventDetailsPanel.jsx';
import GalleryTypePanel from './GalleryTypePanel.jsx';
import OriginalsFolderPanel from './OriginalsFolderPanel.jsx';
import ProgressPanel from './ProgressPanel.jsx';
import { messageOrPlain } from '../services/failureText.js';
import { runNewEventFlow } from './newEventFlow.js';
import {
  phases,
  folderInUseText,
  isBusy,
  newEventBody,
  photoLimit,
  scanProblem,
  startProblem,
} from './newEventRules.js';
import { claimFolder, useRunOn } from './runningFlows.js';

const emptyProgress = { done: 0, total: 0, album: '' };

export default function NewEventScreen({ meInfo, onDone, onCancel }) {
  const [form, setForm] = useState(() => ({
    title: '',
    clientName: '',
    password: generatePassword(),
    suggestedCount: '500',
  }));
  const [mode, setMode] = useState('selection');
  const [coverPath, setCoverPath] = useState('');
  const [folder, setFolder] = useState('');
  const [scan, setScan] = useState(null);
  const [error, setError] = useState('');
  const [phase, setPhase] = useState(phases.idle);
  const [progress, setProgress] = useState(emptyProgress);

  const [alertShown, setAlertShown] = useState(0);

  const mounted = useRef(true);
  const alertRef = useRef(null);
  // Tells this screen's own runs apart from those of earlier screens.
  const [owner] = useState(() => ({}));
  const listenerRelease = useRef(null);
  const flowRunning = useRef(false);
  const scanTicket = useRef(0);
  // A flow outlives renders and the screen itself; it reports to the newest callback.
  const latestOnDone = useRef(onDone);
  useEffect(() => {
    latestOnDone.current = onDone;
  }, [onDone]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      const release = listenerRelease.current;
      listenerRelease.current = null;
      if (release) release();
    };
  }, []);

  // A failed flow's alert sits at the top of a long page: bring it into view.
  useEffect(() => {
    if (alertShown) alertRef.current?.scrollIntoView({ block: 'nearest' });
  }, [alertShown]);

  const run = useRunOn(folder);
  const otherRun = run && run.owner !== owner ? run : null;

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
    const claim = claimFolder(folder, owner, { phase: phases.idle, progress: emptyProgress });
    if (!claim) {
      setError(folderInUseText);
      return;
    }
    flowRunning.current = true;
    const slug = slugify(form.title);
    const frozen = {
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
      setPhase: (value) => {
        claim.report({ phase: value });
        whileShown(setPhase)(value);
      },
      setProgress: (value) => {
        claim.report({ progress: value });
        whileShown(setProgress)(value);
      },
      showError: whileShown((text) => {
        setError(text);
        setAlertShown((shown) => shown + 1);
      }),
      // A question from a screen that has gone would pop up over whatever shows now.
      confirmExisting: async ({ question, title, okLabel }) =>
        mounted.current ? confirmAction(question, { title, okLabel }) : null,
      holdListener: (release) => {
        if (release && !mounted.current) {
          release();
          return;
        }
        listenerRelease.current = release;
      },
      onDone: (slug) => latestOnDone.current?.(slug),
    };
    runNewEventFlow(frozen, hooks).finally(() => {
      claim.release();
      flowRunning.current = false;
    });
  };

  const startDisabled = busy || !scan || scan.total === 0 || Boolean(otherRun);

  return (
    <div className="body">
      <div className="head">
        <h2>New Event</h2>
        <button type="button" className="btn btn--sm" onClick={() => onCancel()} disabled={busy}>
          ← Back
        </button>
      </div>
      {error && (
        <div className="alert alert--err" ref={alertRef}>
          {error}
        </div>
      )}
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
      {otherRun && <div className="alert">{folderInUseText}</div>}
      {otherRun && isBusy(otherRun.phase) && <ProgressPanel phase={otherRun.phase} progress={otherRun.progress} />}
      <div className="row">
        <button type="button" className="btn btn--green" onClick={start} disabled={startDisabled}>
          {scan && scan.has_temp ? 'Resume upload' : 'Start upload'}
        </button>
      </div>
    </div>
  );
}
