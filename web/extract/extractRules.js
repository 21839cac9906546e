// Pure rules of the Extract Deleted screen: its result, preview and question texts.

export function resultLine(result) {
  let line = result.dry_run ? 'Dry run — nothing moved. ' : 'Done. ';
  line += `${result.moved} ${result.dry_run ? 'would move' : 'moved'}`;
  line += ` · ${result.skipped} skipped · ${result.errors} errors`;
  if (result.log_path) line += ` · log: ${result.log_path}`;
  return line;
}

export function previewLine(preview) {
  const missing = preview.missing?.length ?? 0;
  let line = `${preview.total_found} files found on disk`;
  if (missing !== 0) line += ` · ${missing} not found (will be skipped)`;
  return line;
}

export function moveQuestion(preview) {
  return `Move ${preview?.total_found ?? 0} files into per-album deleted/ folders? This cannot be undone automatically.`;
}
