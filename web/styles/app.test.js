// @vitest-environment node
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const css = readFileSync(new URL('./app.css', import.meta.url), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');

// Plain rules only: selector text and declaration text, at-rule blocks unwrapped.
function rules(text) {
  const found = [];
  const pattern = /([^{}]+)\{([^{}]*)\}/g;
  for (const match of text.matchAll(pattern)) found.push({ selector: match[1].trim(), body: match[2] });
  return found;
}

const normalise = (value) =>
  value
    .replace(/(^|[^\d.])0\./g, '$1.')
    .replace(/\s+/g, '')
    .toLowerCase();

function declarations(selector) {
  const rule = rules(css).find((r) => r.selector.split(',').map((s) => s.trim()).includes(selector));
  if (!rule) return null;
  return Object.fromEntries(
    rule.body
      .split(';')
      .map((d) => d.trim())
      .filter(Boolean)
      .map((d) => [d.slice(0, d.indexOf(':')).trim(), normalise(d.slice(d.indexOf(':') + 1))]),
  );
}

describe('stylesheet', () => {
  it('defines the theme on the document root', () => {
    const root = declarations(':root');
    expect(root).toEqual({
      '--bg': '#07090f',
      '--s1': '#0b0e18',
      '--s2': '#0f1420',
      '--s3': '#141b2c',
      '--br': 'rgba(255,255,255,.08)',
      '--br2': 'rgba(255,255,255,.13)',
      '--ind': '#5b8af0',
      '--ind-d': '#3a65c8',
      '--ind-t': '#a0bcfa',
      '--ind-bg': 'rgba(91,138,240,.1)',
      '--green': '#4aba78',
      '--amber': '#e8a030',
      '--red': '#e05050',
      '--wh': '#e4eaf8',
      '--mid': '#6a7ea0',
      '--dim': '#2c3850',
      '--sg': '"spacegrotesk",system-ui,-apple-system,sans-serif',
      '--jb': 'ui-monospace,"jetbrainsmono",monospace',
    });
  });

  it('styles every class of the shared vocabulary', () => {
    const vocabulary = `mono muted small center card brandline field input btn btn--ind btn--green btn--red
      btn--sm btn--block row alert alert--err alert--ok shell topbar avatar uname uplan conn conn--ok tabs tab tn
      update-bar body head panel kv progress albums chip badge badge--wait badge--sub badge--done badge--share
      filters fbtn adbanner tiles tile tile-thumb tile-thumb__ph tile-body tile-title tile-meta tile-badges toaster
      toast toast--err toast--ok toast--info toast__icon toast__msg toast__x segmented seg seg-sub active
      modal-overlay modal modal-head contact-list contact-item ci-label`.split(/\s+/);
    const selectors = rules(css).map((r) => r.selector).join('\n');
    const missing = vocabulary.filter((name) => !new RegExp(`\\.${name.replace(/-/g, '\\-')}(?![\\w-])`).test(selectors));
    expect(missing).toEqual([]);
  });

  it('stacks toasts over dialogs over the ad banner over everything else', () => {
    const level = (selector) => Number(declarations(selector)['z-index']);
    expect([level('.toaster'), level('.modal-overlay'), level('.adbanner')]).toEqual([100, 50, 30]);
    const others = rules(css)
      .filter((r) => !['.toaster', '.modal-overlay', '.adbanner'].includes(r.selector))
      .flatMap((r) => [...r.body.matchAll(/z-index:\s*(-?\d+)/g)].map((m) => Number(m[1])));
    expect(others.filter((z) => z >= 30)).toEqual([]);
  });

  it('fixes the banner, the toasts and the dialog backdrop to the window', () => {
    expect(declarations('.adbanner')).toMatchObject({ position: 'fixed', bottom: '14px' });
    expect(declarations('.toaster')).toMatchObject({ position: 'fixed', top: '14px' });
    expect(declarations('.modal-overlay')).toMatchObject({ position: 'fixed', inset: '0', background: '#03050aa8' });
  });

  it('centres the toasts in the middle 90% of the window, clickable only on a toast', () => {
    const stack = declarations('.toaster');
    expect(stack).toMatchObject({ left: '5%', right: '5%', 'align-items': 'center', 'pointer-events': 'none' });
    expect(stack).not.toHaveProperty('transform');
    expect(declarations('.toast')).toMatchObject({ 'max-width': '100%', 'pointer-events': 'auto' });
  });

  it('loads no font files and no other stylesheet', () => {
    expect(css).not.toMatch(/@import|@font-face|url\(/i);
  });

  it('animates toasts in from 6px higher and transparent', () => {
    const keyframes = css.match(/@keyframes\s+toastIn\s*\{([\s\S]*?\})\s*\}/);
    expect(keyframes).not.toBeNull();
    expect(normalise(keyframes[1])).toContain('from{opacity:0;transform:translatey(-6px);}');
    expect(declarations('.toast').animation).toBe('toastin.18sease-out');
  });
});
