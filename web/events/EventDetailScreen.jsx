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
import { DetailsShownContext } from './ActionButton.jsx';
import ManagePanel from './ManagePanel.jsx';
import SharePanel from './SharePanel.jsx';
import SubmissionPanel from './SubmissionPanel.jsx';
import SubmittedPanel from './SubmittedPanel.jsx';
import {
  confirmedActions,
  noticeMs,
  detailsBelongTo,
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
import { useSlugTickets } from './useSlugTickets.js';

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

// `visit` changes with every hand-over from the root, the same slug again included.
export default function EventDetailScreen({ slug, visit = 0, photographer, onBack }) {
  // The event last loaded, with the slug it was loaded for.
  const [held, setHeld] = useState(null);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [busyText, setBusyText] = useState('');
  const [editing, setEditing] = useState(false);
  const [editValues, setEditValues] = useState({});

  const ticket = useSlugTickets(slug);
  const noticeTimers = useRef(new Set());

  // Another slug while the screen stays: the form, the busy text and the notice belonged to
  // the earlier event. Its details stay on show until the new ones arrive.
  const [shownSlug, setShownSlug] = useState(slug);
  if (shownSlug !== slug) {
    setShownSlug(slug);
    setEditing(false);
    setBusyText('');
    setNotice('');
  }

  useEffect(() => {
    const timers = noticeTimers.current;
    return () => {
      timers.forEach(clearTimeout);
      timers.clear();
    };
  }, [slug]);

  // Only the answer for the event shown counts; among those, the one that arrives last wins.
  const load = useCallback(async (at) => {
    const onScreen = (change) => {
      if (at.current()) change();
    };
    onScreen(() => setError(''));
    try {
      const answer = await api.getEvent(at.slug);
      const loaded = answer.event;
      const values = editValuesFrom(loaded);
      onScreen(() => {
        setHeld({ slug: at.slug, event: loaded });
        setEditValues(values);
      });
    } catch (failure) {
      onScreen(() => {
        const text = messageOrPlain(failure);
        setError(text);
        toast.error(text);
      });
    }
  }, []);

  // A slug handed over again while its details show loads as any other: what the service
  // says now replaces what was shown, under the same rules for late and other events' answers.
  useEffect(() => {
    load(ticket());
  }, [slug, visit, load, ticket]);

  const showNotice = (text) => {
    setNotice(text);
    const timer = setTimeout(() => {
      noticeTimers.current.delete(timer);
      setNotice('');
    }, noticeMs);
    noticeTimers.current.add(timer);
  };

  // What a call about one event may still do when its answer comes: change the screen only
  // while that event is the one shown. Its toasts tell the outcome either way, as after leaving.
  const screenFor = (at) => {
    const onScreen = (change) => (...args) => {
      if (at.current()) change(...args);
    };
    return {
      slug: at.slug,
      setError: onScreen(setError),
      setBusyText: onScreen(setBusyText),
      setEditing: onScreen(setEditing),
      reload: onScreen(() => load(at)),
      leave: onScreen(() => onBack()),
      notify: (text) => {
        toast.success(text);
        onScreen(showNotice)(text);
      },
      report: (failure) => {
        const text = messageOrPlain(failure);
        toast.error(text);
        onScreen(setError)(text);
      },
    };
  };

  const event = held?.event ?? null;
  // Until the event the slug names has arrived, the details on show are another event's:
  // no button may act on an event then (every action button reads this through the context).
  const detailsShown = detailsBelongTo(held, slug);
  const link = galleryLink(getBaseUrl(), photographer?.slug ?? '', slug);

  // Every action on the event starts here. It acts only on the event whose details are on
  // screen, and only while those are the shown slug's; otherwise it does nothing at all.
  const action = (run) => (...args) => {
    const at = ticket();
    if (!detailsBelongTo(held, at.slug)) return undefined;
    return run(screenFor(at), ...args);
  };

  // Not an action on the event: the link shown always names the shown slug.
  const copyLink = async () => {
    const view = screenFor(ticket());
    try {
      await navigator.clipboard.writeText(link);
      view.notify('Link copied.');
    } catch {
      view.notify('Copy failed.');
    }
  };

  const shareOnWhatsApp = action(() => {
    quietly(() => openExternal(whatsAppUrl(shareText(event, link))));
  });

  const downloadReport = action(async (view, ext) => {
    view.setError('');
    try {
      const bytes = await downloadBytes(api.reportUrl(view.slug, ext), authHeaders());
      const path = await saveBytesAs(reportFileName(view.slug, ext), bytes);
      if (path) view.notify(`Saved to ${path}`);
    } catch (failure) {
      view.report(failure);
    }
  });

  const saveDetails = action(async (view) => {
    view.setError('');
    try {
      await api.updateEvent(view.slug, detailsPatch(editValues));
      view.setEditing(false);
      view.notify('Details saved.');
      view.reload();
    } catch (failure) {
      view.report(failure);
    }
  });

  const changeCover = action(async (view) => {
    view.setError('');
    let chosen;
    try {
      chosen = await pickBannerImage();
    } catch (failure) {
      view.report(failure);
      return;
    }
    if (!chosen) return;
    view.setBusyText('Uploading cover…');
    let baseFolder = null;
    try {
      baseFolder = await compressCoverTemp(chosen);
      await uploadTempFiles(baseFolder, [coverFile], view.slug);
      await api.updateEvent(view.slug, { coverImage: coverFile });
      view.notify('Cover updated.');
      view.reload();
    } catch (failure) {
      view.report(failure);
    } finally {
      // Only the temp folder inside goes; the empty base folder stays behind.
      if (baseFolder) quietly(() => deleteTemp(baseFolder));
      view.setBusyText('');
    }
  });

  // Reopening and the two conversions: asked first, then busy until the call has ended.
  const runConfirmedChange = action(async (view, change) => {
    if (!(await confirmed(change))) return;
    view.setBusyText(change.busy);
    try {
      await change.run(view.slug);
      view.notify(change.notice);
      view.reload();
    } catch (failure) {
      view.report(failure);
    } finally {
      view.setBusyText('');
    }
  });

  const deleteEvent = action(async (view) => {
    if (!(await confirmed(confirmedActions.remove))) return;
    try {
      await api.deleteEvent(view.slug);
      view.leave();
    } catch (failure) {
      view.report(failure);
    }
  });

  const startEditing = action((view) => view.setEditing(true));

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
    <DetailsShownContext.Provider value={detailsShown}>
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
          onEdit={startEditing}
          onSave={saveDetails}
          onCancelEdit={() => setEditing(false)}
          onCover={changeCover}
          onToSharing={() => runConfirmedChange(confirmedChanges.toSharing)}
          onToSelection={() => runConfirmedChange(confirmedChanges.toSelection)}
          onDelete={deleteEvent}
        />
      </div>
    </DetailsShownContext.Provider>
  );
}
