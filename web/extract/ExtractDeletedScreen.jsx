import { useState } from 'react';
import { moveDeleted, parseReport, pickFolder, pickReportCsv, previewMove } from '../services/index.js';
import { plainString } from '../services/failureText.js';
import { moveQuestion, previewLine, resultLine } from './extractRules.js';


export default function ExtractDeletedScreen() {
  const [folder, setFolder] = useState('');
  const [reportPath, setReportPath] = useState('');
  const [entries, setEntries] = useState(null);
  const [preview, setPreview] = useState(null);
  const [result, setResult] = useState(null);
  const [errorText, setErrorText] = useState('');
  const [busy, setBusy] = useState(false);

  const clearDerived = () => {
    setPreview(null);
    setResult(null);
    setErrorText('');
  };

  const chooseFolder = async () => {
    let chosen;
    try {
      chosen = await pickFolder('Select the original event folder');
    } catch (failure) {
      setErrorText(plainString(failure));
      return;
    }
    if (!chosen) return;
    setFolder(chosen);
    clearDerived();
  };

  const chooseReport = async () => {
    let chosen;
    try {
      chosen = await pickReportCsv();
    } catch (failure) {
      setErrorText(plainString(failure));
      return;
    }
    if (!chosen) return;
    setReportPath(chosen);
    setEntries(null);
    clearDerived();
    try {
      setEntries(await parseReport(chosen));
    } catch (failure) {
      setEntries(null);
      setErrorText(plainString(failure));
    }
  };

  const runPreview = async () => {
    if (!folder || !entries) return;
    setErrorText('');
    setBusy(true);
    try {
      setPreview(await previewMove(folder, entries));
    } catch (failure) {
      setErrorText(plainString(failure));
    } finally {
      setBusy(false);
    }
  };

  const runMove = async (dryRun) => {
    if (!folder || !entries) return;
    if (!dryRun) {
      if (!window.confirm(moveQuestion(preview))) return;
    }
    setErrorText('');
    setBusy(true);
    try {
      setResult(await moveDeleted(folder, entries, dryRun));
    } catch (failure) {
      setErrorText(plainString(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="body">
      <div className="head">
        <h2>
          Extract Deleted <span className="muted small">· fully offline</span>
        </h2>
      </div>

      {errorText && <div className="alert alert--err">{errorText}</div>}

      <div className="panel">
        <h3>1 · Original folder</h3>
        <div className="row">
          <button type="button" className="btn" onClick={chooseFolder}>
            📁 Choose folder…
          </button>
          {folder && <code className="muted">{folder}</code>}
        </div>
      </div>

      <div className="panel">
        <h3>2 · Deletion report (CSV)</h3>
        <div className="row">
          <button type="button" className="btn" onClick={chooseReport}>
            📄 Choose CSV…
          </button>
          {reportPath && <code className="muted">{reportPath}</code>}
        </div>
        {entries && (
          <div className="muted small" style={{ marginTop: 6 }}>
            {entries.length} deleted files listed in report.
          </div>
        )}
      </div>

      {folder && entries && (
        <div className="panel">
          <h3>3 · Preview &amp; move</h3>
          <div className="row">
            <button type="button" className="btn btn--sm" disabled={busy} onClick={runPreview}>
              Preview matches
            </button>
          </div>
          {preview && (
            <>
              <div className="albums">
                {preview.plan.map((item, index) => (
                  <span className="chip" key={`${index}-${item.album}`}>
                    {item.album} · {item.count}
                  </span>
                ))}
              </div>
              <div className="muted small">{previewLine(preview)}</div>
              <div className="row" style={{ marginTop: 10 }}>
                <button type="button" className="btn btn--sm" disabled={busy} onClick={() => runMove(true)}>
                  Dry run
                </button>
                <button type="button" className="btn btn--green" disabled={busy} onClick={() => runMove(false)}>
                  Move {preview.total_found} files
                </button>
              </div>
            </>
          )}
        </div>
      )}

      {result && (
        <div className="panel">
          <div className="alert alert--ok">{resultLine(result)}</div>
        </div>
      )}

      <p className="muted small">
        No internet is used in this tab — the report is read locally and files are moved on your disk into each
        album’s <code>deleted/</code> folder (nested camera folders preserved).
      </p>
    </div>
  );
}
