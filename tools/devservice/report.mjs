// The client's deletion report, as CSV and as a small PDF.

function csvField(value) {
  const text = String(value);
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function reportCsv(entries) {
  const rows = [['album', 'path', 'filename'], ...entries.map((e) => [e.album, e.path, e.filename])];
  return `${rows.map((row) => row.map(csvField).join(',')).join('\n')}\n`;
}

// Characters of the PDF's standard Latin text encoding outside Latin-1.
const winAnsiExtras = new Map([
  ['€', 0x80], ['…', 0x85], ['‘', 0x91], ['’', 0x92], ['“', 0x93], ['”', 0x94],
  ['•', 0x95], ['–', 0x96], ['—', 0x97],
]);

function pdfString(text) {
  let out = '(';
  for (const char of text) {
    const code = char.codePointAt(0);
    let byte;
    if (code >= 0x20 && code < 0x7f) byte = code;
    else if (code >= 0xa0 && code <= 0xff) byte = code;
    else byte = winAnsiExtras.get(char) ?? 0x3f; // "?" for what the font cannot show
    if (byte === 0x28 || byte === 0x29 || byte === 0x5c) out += `\\${String.fromCharCode(byte)}`;
    else if (byte < 0x80) out += String.fromCharCode(byte);
    else out += `\\${byte.toString(8).padStart(3, '0')}`;
  }
  return `${out})`;
}

const pageWidth = 595;
const pageHeight = 842;
const margin = 50;
const fontSize = 11;
const leading = 15;
const linesPerPage = Math.floor((pageHeight - 2 * margin) / leading);

function pageContent(lines) {
  const body = lines.map((line) => `${pdfString(line)} Tj T*`).join('\n');
  return `BT\n/F1 ${fontSize} Tf\n${leading} TL\n${margin} ${pageHeight - margin} Td\n${body}\nET\n`;
}

// One text page per screenful of lines; every offset of the cross-reference table is exact.
export function reportPdf(event, entries) {
  const lines = [
    'Deletion report',
    `Event: ${event.title}`,
    `Client: ${event.clientName || '-'}`,
    `Photos marked for deletion: ${entries.length}`,
    '',
    ...entries.map((entry) => `${entry.album}  ${entry.path}`),
  ];
  const pages = [];
  for (let i = 0; i < lines.length; i += linesPerPage) pages.push(lines.slice(i, i + linesPerPage));

  const objects = [];
  const add = (text) => {
    objects.push(text);
    return objects.length;
  };
  const catalog = add(null);
  const pageTree = add(null);
  const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
  const pageIds = [];
  for (const pageLines of pages) {
    const content = pageContent(pageLines);
    const contentId = add(`<< /Length ${Buffer.byteLength(content, 'latin1')} >>\nstream\n${content}endstream`);
    pageIds.push(
      add(
        `<< /Type /Page /Parent ${pageTree} 0 R /MediaBox [0 0 ${pageWidth} ${pageHeight}] ` +
          `/Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${contentId} 0 R >>`,
      ),
    );
  }
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pageTree} 0 R >>`;
  objects[pageTree - 1] =
    `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(' ')}] /Count ${pageIds.length} >>`;

  let pdf = '%PDF-1.4\n%\xe2\xe3\xcf\xd3\n';
  const offsets = [];
  objects.forEach((text, index) => {
    offsets.push(Buffer.byteLength(pdf, 'latin1'));
    pdf += `${index + 1} 0 obj\n${text}\nendobj\n`;
  });
  const xrefOffset = Buffer.byteLength(pdf, 'latin1');
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) pdf += `${String(offset).padStart(10, '0')} 00000 n \n`;
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xrefOffset}\n%%EOF\n`;
  return Buffer.from(pdf, 'latin1');
}
