// Test support for the event screens: small real JPEG files written without an image
// library (every 8×8 block one flat colour, only DC coefficients, which any decoder reads as an
// ordinary photo), originals folders, calls to the local service and window helpers.
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import assert from 'node:assert/strict';
import { By, Key, until } from 'selenium-webdriver';

const ZIGZAG_LEN = 64;

// The standard DC tables of baseline JPEG (luminance, chrominance).
const DC_LUMA = { bits: [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], vals: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11] };
const DC_CHROMA = { bits: [0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], vals: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11] };
// One AC table holding only end-of-block (symbol 0x00) with a 1-bit code.
const AC_EOB = { bits: [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], vals: [0] };

function huffmanCodes({ bits, vals }) {
  const codes = new Map();
  let code = 0;
  let k = 0;
  for (let len = 1; len <= 16; len++) {
    for (let i = 0; i < bits[len - 1]; i++) {
      codes.set(vals[k++], { code, len });
      code++;
    }
    code <<= 1;
  }
  return codes;
}

class BitWriter {
  constructor() {
    this.bytes = [];
    this.acc = 0;
    this.n = 0;
  }
  put(value, len) {
    for (let i = len - 1; i >= 0; i--) {
      this.acc = (this.acc << 1) | ((value >> i) & 1);
      this.n++;
      if (this.n === 8) {
        this.bytes.push(this.acc);
        if (this.acc === 0xff) this.bytes.push(0x00);
        this.acc = 0;
        this.n = 0;
      }
    }
  }
  finish() {
    if (this.n > 0) this.put(0x7f, 8 - this.n); // pad with 1-bits
    return this.bytes;
  }
}

function segment(marker, payload) {
  const len = payload.length + 2;
  return [0xff, marker, len >> 8, len & 0xff, ...payload];
}

function dht(cls, id, table) {
  return segment(0xc4, [(cls << 4) | id, ...table.bits, ...table.vals]);
}

function magnitude(v) {
  let a = Math.abs(v);
  let size = 0;
  while (a) {
    size++;
    a >>= 1;
  }
  const bits = v >= 0 ? v : v + (1 << size) - 1;
  return { size, bits };
}

/**
 * pixel(x, y) → [r, g, b] (0..255). Returns a Buffer with a baseline 4:4:4 JPEG.
 * `exifOrientation` (1..8) adds an APP1 EXIF block with that orientation.
 */
export function encodeJpeg(width, height, pixel, { exifOrientation } = {}) {
  const out = [0xff, 0xd8];
  out.push(...segment(0xe0, [0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0]));
  if (exifOrientation) {
    const tiff = [0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, exifOrientation, 0, 0, 0, 0, 0, 0];
    out.push(...segment(0xe1, [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff]));
  }
  // All quantizers 8: a DC value d is stored as round(8·mean − 1024) / 8 = mean − 128.
  out.push(...segment(0xdb, [0x00, ...new Array(ZIGZAG_LEN).fill(8)]));
  out.push(...segment(0xc0, [8, height >> 8, height & 0xff, width >> 8, width & 0xff, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0]));
  out.push(...dht(0, 0, DC_LUMA), ...dht(0, 1, DC_CHROMA), ...dht(1, 0, AC_EOB));
  out.push(...segment(0xda, [3, 1, 0x00, 2, 0x10, 3, 0x10, 0, 63, 0]));

  const dcCodes = [huffmanCodes(DC_LUMA), huffmanCodes(DC_CHROMA), huffmanCodes(DC_CHROMA)];
  const eob = huffmanCodes(AC_EOB).get(0);
  const writer = new BitWriter();
  const previous = [0, 0, 0];
  for (let by = 0; by < Math.ceil(height / 8); by++) {
    for (let bx = 0; bx < Math.ceil(width / 8); bx++) {
      const sum = [0, 0, 0];
      let count = 0;
      for (let y = by * 8; y < Math.min(height, by * 8 + 8); y++) {
        for (let x = bx * 8; x < Math.min(width, bx * 8 + 8); x++) {
          const [r, g, b] = pixel(x, y);
          sum[0] += 0.299 * r + 0.587 * g + 0.114 * b;
          sum[1] += 128 - 0.168736 * r - 0.331264 * g + 0.5 * b;
          sum[2] += 128 + 0.5 * r - 0.418688 * g - 0.081312 * b;
          count++;
        }
      }
      for (let c = 0; c < 3; c++) {
        const dc = Math.max(-128, Math.min(127, Math.round(sum[c] / count) - 128));
        const { size, bits } = magnitude(dc - previous[c]);
        previous[c] = dc;
        const code = dcCodes[c].get(size);
        writer.put(code.code, code.len);
        if (size) writer.put(bits, size);
        writer.put(eob.code, eob.len);
      }
    }
  }
  return Buffer.concat([Buffer.from(out), Buffer.from(writer.finish()), Buffer.from([0xff, 0xd9])]);
}

// ---- originals folders ------------------------------------------------------------------


// A repeatable pattern of flat blocks, different for every seed.
function patterned(seed) {
  return (x, y) => {
    const bx = x >> 3;
    const by = y >> 3;
    const h = ((bx * 73856093) ^ (by * 19349663) ^ (seed * 83492791)) >>> 0;
    return [h & 0xff, (h >> 8) & 0xff, ((bx + by + seed) * 7) & 0xff];
  };
}

/**
 * Writes `count` photos of width × height into each album folder under `root` and gives
 * their `rel` names (album/name without extension) in byte order.
 */
export function makeOriginals(root, albums, { width, height }) {
  const rels = [];
  let seed = 1;
  for (const [album, count] of Object.entries(albums)) {
    fs.mkdirSync(path.join(root, album), { recursive: true });
    for (let i = 1; i <= count; i++) {
      const name = `IMG_${String(i).padStart(4, '0')}`;
      fs.writeFileSync(path.join(root, album, `${name}.jpg`), encodeJpeg(width, height, patterned(seed++)));
      rels.push(`${album}/${name}`);
    }
  }
  return rels.sort();
}

export function writeJpeg(file, width, height, seed = 99) {
  fs.writeFileSync(file, encodeJpeg(width, height, patterned(seed)));
  return file;
}

// relpath → sha256 of every file below `dir`, "/" between segments.
export function hashTree(dir) {
  const out = {};
  const walk = (sub) => {
    for (const entry of fs.readdirSync(path.join(dir, sub), { withFileTypes: true })) {
      const rel = sub ? `${sub}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(rel);
      else out[rel] = crypto.createHash('sha256').update(fs.readFileSync(path.join(dir, rel))).digest('hex');
    }
  };
  walk('');
  return out;
}

export function isLossyWebp(bytes) {
  return (
    bytes.subarray(0, 4).toString('latin1') === 'RIFF' &&
    bytes.subarray(8, 16).toString('latin1') === 'WEBPVP8 '
  );
}

// ---- the local service ----------------------------------------------------------------

export const EMAIL = 'photographer@velmora.test';
export const PASSWORD = 'velmora-dev';

export async function serviceCall(service, method, route, { token, body, raw = false } = {}) {
  const response = await fetch(`${service.url}${route}`, {
    method,
    headers: {
      ...(body ? { 'Content-Type': 'application/json' } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body ? JSON.stringify(body) : undefined,
  });
  const bytes = Buffer.from(await response.arrayBuffer());
  assert.ok(response.ok, `${method} ${route}: ${response.status} ${bytes.toString('utf8')}`);
  return raw ? bytes : JSON.parse(bytes.toString('utf8') || '{}');
}

export async function serviceToken(service) {
  const { token } = await serviceCall(service, 'POST', '/api/auth/login', { body: { email: EMAIL, password: PASSWORD } });
  return token;
}

// ---- the window -----------------------------------------------------------------------

// What the screen shows now: the progress panel, the start button, whether the Event Detail
// screen is up, the heading and the error alert.
const pageStateScript = `
  const panel = [...document.querySelectorAll('.panel')].find((p) => p.querySelector('.progress'));
  const start = [...document.querySelectorAll('button')].find((b) => /^(Start|Resume) upload$/.test(b.textContent.trim()));
  const heading = document.querySelector('.head h2');
  const error = document.querySelector('.alert.alert--err');
  return {
    progress: panel ? { heading: panel.querySelector('h3').textContent, line: panel.querySelector('.mono').textContent } : null,
    start: start ? { text: start.textContent.trim(), disabled: start.disabled } : null,
    detail: [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === '← Dashboard'),
    title: heading ? heading.textContent : '',
    error: error ? error.textContent : '',
  };`;

export function screenHelpers(app) {
  const driver = app.driver;
  const literal = (text) => JSON.stringify(text);
  const helpers = {
    button: (text, timeout = 15000) =>
      driver.wait(until.elementLocated(By.xpath(`//button[normalize-space(.)=${literal(text)}]`)), timeout, `button "${text}"`),
    async clickContaining(text) {
      const xpath = `//button[contains(normalize-space(.), ${literal(text)})]`;
      await (await driver.wait(until.elementLocated(By.xpath(xpath)), 15000, `button with "${text}"`)).click();
    },
    async click(text) {
      const element = await helpers.button(text);
      await driver.wait(until.elementIsEnabled(element), 15000, `button "${text}" enabled`);
      await element.click();
    },
    bodyText: () => driver.findElement(By.css('body')).getText(),
    waitForText: (text, timeout = 20000) =>
      driver.wait(async () => (await helpers.bodyText()).includes(text), timeout, `waiting for "${text}"`),
    // The control a label names (labels point at their control by id).
    async inputFor(labelText) {
      const label = await driver.wait(
        until.elementLocated(By.xpath(`//label[normalize-space(.)=${literal(labelText)}]`)),
        15000,
        `label "${labelText}"`,
      );
      return driver.findElement(By.id(await label.getAttribute('for')));
    },
    // Replaces what a controlled input holds, the way a user does.
    async typeInto(labelText, text) {
      const input = await helpers.inputFor(labelText);
      await input.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      if (text !== '') await input.sendKeys(text);
    },
    // New Event: the title, then the originals folder through the dialog, until its scan summary shows.
    async fillAndChooseFolder(title, folder, summary) {
      await helpers.typeInto('Event title *', title);
      app.setDialogAnswers({ open: [folder] });
      await helpers.click('📁 Choose folder…');
      await helpers.waitForText(summary);
    },
    // Clicks every toast away, as a user does when one lies over the top bar.
    async dismissToasts() {
      for (const shown of await driver.findElements(By.css('.toast'))) await shown.click();
      await driver.wait(async () => (await driver.findElements(By.css('.toast'))).length === 0, 5000, 'toasts gone');
    },
    pageState: () => driver.executeScript(pageStateScript),
    // Polls the page state until `check` holds; fails naming `what` and the last state.
    async waitForState(check, what, timeoutMs = 60000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const now = await helpers.pageState();
        if (check(now)) return now;
        assert.ok(Date.now() < deadline, `timed out waiting for ${what}; last state ${JSON.stringify(now)}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    async signIn() {
      const email = await driver.wait(until.elementLocated(By.id('login-email')), 20000, 'sign-in screen');
      await email.sendKeys(EMAIL);
      await driver.findElement(By.id('login-password')).sendKeys(PASSWORD);
      await driver.findElement(By.css('button[type=submit]')).click();
    },
  };
  return helpers;
}
