import { useCallback, useEffect, useRef, useState } from 'react';
import {
  api,
  authHeaders,
  compressCoverTemp,
  confirmAction,
  deleteTemp,
  getBaseUrl,
  openExternal,
  pickBannerImage,
  saveBytesAs,
  toast,
  uploadTempFiles,
} from '../services/index.js';
import ManagePanel from './ManagePanel.jsx';
import SharePanel from './SharePanel.jsx';
import SubmissionPanel from './SubmissionPanel.jsx';
import SubmittedPanel from './SubmittedPanel.jsx';
import {
  confirmedActions,
  noticeMs,
  detailsPatch,
  downloadBytes,
  editValuesFrom,
  galleryLink,
  isSharing,
  reportFileName,
  shareText,
  whatsAppUrl,
} from './eventDetailRules.js';
import { coverFile } from './newEventRules.js';
import { messageOrPlain } from '../services/failureText.js';
import { quietly } from '../services/quietly.js';

// The changes that ask first, each naming its call.
const confirmedChanges = {
  reopen: { ...confirmedActions.reopen, run: (slug) => api.reopen(slug) },
  toSharing: { ...confirmedActions.toSharing, run: (slug) => api.convertToSharing(slug) },
  toSelection: { ...confirmedActions.toSelection, run: (slug) => api.convertToSelection(slug) },
};

// True only when the photographer chose the action's OK button; a failing dialog asks nothing.
async function confirmed(action) {
  try {
    return (await confirmAction(action.question, { title: action.title, okLabel: action.okLabel })) === true;
  } catch {
    return false;
  }
}

export default function EventDetailScreen({ slug, photographer, onBack }) {
  const [event, setEvent] = useState(null);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [busyText, setBusyText] = useState('');
  const [editing, setEditing] = useState(false);
  const [editValues, setEditValues] = useState({});

  const mounted = useRef(true);
  const currentSlug = useRef(slug);
  const noticeTimers = useRef(new Set());

  useEffect(() => {
    mounted.current = true;
    const timers = noticeTimers.current;
    return () => {
      mounted.current = false;
      timers.forEach(clearTimeout);
      timers.clear();
    };
  }, []);

  // Every load takes the slug shown now; the answer that arrives last wins.
  const load = useCallback(async () => {
    setError('');
    try {
      const answer = await api.getEvent(currentSlug.current);
      const loaded = answer.event;
      const values = editValuesFrom(loaded);
      setEvent(loaded);
      setEditValues(values);
    } catch (failure) {
      const text = messageOrPlain(failure);
      setError(text);
      toast.error(text);
    }
  }, []);

  useEffect(() => {
    currentSlug.current = slug;
    // Loading begins by emptying the error text, also when the slug changes under a shown event.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    load();
  }, [slug, load]);

  const notify = (text) => {
    setNotice(text);
    toast.success(text);
    const timer = setTimeout(() => {
      noticeTimers.current.delete(timer);
      setNotice('');
    }, noticeMs);
    noticeTimers.current.add(timer);
  };

  const report = (failure) => {
    const text = messageOrPlain(failure);
    setError(text);
    toast.error(text);
  };

  const link = galleryLink(getBaseUrl(), photographer?.slug ?? '', slug);

  const copyLink = async () => {
    try {
      await navigator.clipboard.writeText(link);
      notify('Link copied.');
    } catch {
      notify('Copy failed.');
    }
  };

  const shareOnWhatsApp = () => {
    quietly(() => openExternal(whatsAppUrl(shareText(event, link))));
  };

  const downloadReport = async (ext) => {
    setError('');
    try {
      const bytes = await downloadBytes(api.reportUrl(slug, ext), authHeaders());
      const path = await saveBytesAs(reportFileName(slug, ext), bytes);
      if (path) notify(`Saved to ${path}`);
    } catch (failure) {
      report(failure);
    }
  };

  const saveDetails = async () => {
    setError('');
    try {
      await api.updateEvent(slug, detailsPatch(editValues));
      setEditing(false);
      notify('Details saved.');
      load();
    } catch (failure) {
      report(failure);
    }
  };

  const changeCover = async () => {
    setError('');
    let chosen;
    try {
      chosen = await pickBannerImage();
    } catch (failure) {
      report(failure);
      return;
    }
    if (!chosen) return;
    setBusyText('Uploading cover…');
    let baseFolder = null;
    try {
      baseFolder = await compressCoverTemp(chosen);
      await uploadTempFiles(baseFolder, [coverFile], slug);
      await api.updateEvent(slug, { coverImage: coverFile });
      notify('Cover updated.');
      load();
    } catch (failure) {
      report(failure);
    } finally {
      // Only the temp folder inside goes; the empty base folder stays behind.
      if (baseFolder) quietly(() => deleteTemp(baseFolder));
      setBusyText('');
    }
  };

  // Reopening and the two conversions: asked first, then busy until the call has ended.
  const runConfirmedChange = async (change) => {
    if (!(await confirmed(change))) return;
    setBusyText(change.busy);
    try {
      await change.run(slug);
      notify(change.notice);
      load();
    } catch (failure) {
      report(failure);
    } finally {
      setBusyText('');
    }
  };

  const deleteEvent = async () => {
    if (!(await confirmed(confirmedActions.remove))) return;
    try {
      await api.deleteEvent(slug);
      // Leaving is only meaningful while this screen is still the one shown.
      if (mounted.current) onBack();
    } catch (failure) {
      report(failure);
    }
  };

  if (!event) {
    return (
      <div className="body">
        {error ? <div className="alert alert--err">{error}</div> : <p className="muted">Loading…</p>}
      </div>
    );
  }

  const sharing = isSharing(event);
  const busy = busyText !== '';

  return (
    <div className="body">
      <div className="head">
        <h2>
          {event.title}{' '}
          {sharing && <span className="badge badge--share">Sharing</span>}
        </h2>
        <button type="button" className="btn btn--sm" onClick={() => onBack()}>← Dashboard</button>
      </div>
      {error && <div className="alert alert--err">{error}</div>}
      {notice && <div className="alert alert--ok">{notice}</div>}
      {busyText && <div className="alert">{busyText}</div>}
      <SharePanel event={event} link={link} onCopy={copyLink} onShare={shareOnWhatsApp} />
      {event.hasReport === true && !sharing && <SubmissionPanel event={event} onDownload={downloadReport} />}
      {event.status === 'submitted' && !sharing && (
        <SubmittedPanel busy={busy} onReopen={() => runConfirmedChange(confirmedChanges.reopen)} onToSharing={() => runConfirmedChange(confirmedChanges.toSharing)} />
      )}
      <ManagePanel
        event={event}
        busy={busy}
        editing={editing}
        editValues={editValues}
        onEditValue={(name, text) => setEditValues((prev) => ({ ...prev, [name]: text }))}
        onEdit={() => setEditing(true)}
        onSave={saveDetails}
        onCancelEdit={() => setEditing(false)}
        onCover={changeCover}
        onToSharing={() => runConfirmedChange(confirmedChanges.toSharing)}
        onToSelection={() => runConfirmedChange(confirmedChanges.toSelection)}
        onDelete={deleteEvent}
      />
    </div>
  );
}
