// Sign-in and dashboard on the real program against the local service: the sign-in screen,
// a refused password, the dashboard with its plan line and events, a restart that restores
// the session from the keyring, and signing out.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By, until } from 'selenium-webdriver';
import { devServiceAvailable, startApp, startDevService } from '../lib/index.mjs';

const EMAIL = 'photographer@velmora.test';
const PASSWORD = 'velmora-dev';
const STUDIO = 'Lumen & Frame Studio';
const EVENTS = [
  { title: 'Harbour Wedding', eventSlug: 'harbour-wedding', mode: 'selection' },
  { title: 'Spring Portraits', eventSlug: 'spring-portraits', mode: 'sharing' },
];

async function serviceCall(service, method, route, { token, body } = {}) {
  const response = await fetch(`${service.url}${route}`, {
    method,
    headers: {
      ...(body ? { 'Content-Type': 'application/json' } : {}),
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body ? JSON.stringify(body) : undefined,
  });
  return { status: response.status, body: await response.json().catch(() => ({})) };
}

describe('sign-in and dashboard', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let service;
  let app;
  let refusal;

  const driver = () => app.driver;
  const located = (locator, what, timeout = 15000) => driver().wait(until.elementLocated(locator), timeout, what);
  const textOf = async (css) => (await driver().findElement(By.css(css))).getText();
  // Text inside buttons (tiles) reads empty through WebDriver's visible-text rule: take the DOM's.
  const contents = (css, within = null) =>
    driver().executeScript(
      'return Array.from((arguments[1] || document).querySelectorAll(arguments[0]), (e) => e.textContent)',
      css,
      within,
    );
  const waitForText = (css, expected, what) =>
    driver().wait(
      async () => {
        const found = await driver().findElements(By.css(css));
        if (found.length === 0) return false;
        return (await found[0].getText()) === expected;
      },
      15000,
      what ?? `waiting for ${css} to read "${expected}"`,
    );
  // The DOM is there before the window's first paint: a picture waits for two drawn frames.
  const screenshotWhenPainted = async (name) => {
    await driver().executeAsyncScript(
      'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 250)));',
    );
    await app.screenshot(name);
  };
  const showsSignIn = () => located(By.id('login-email'), 'the sign-in screen');
  const showsDashboard = () => located(By.css('.tiles .tile'), 'the dashboard tiles');

  before(async () => {
    service = await startDevService({
      name: '10-devservice',
      env: { DEVSERVICE_STUDIO: STUDIO, DEVSERVICE_MAX_EVENTS: '10', DEVSERVICE_EMAIL: EMAIL, DEVSERVICE_PASSWORD: PASSWORD },
    });
    const login = await serviceCall(service, 'POST', '/api/auth/login', { body: { email: EMAIL, password: PASSWORD } });
    assert.equal(login.status, 200, JSON.stringify(login.body));
    for (const event of EVENTS) {
      const created = await serviceCall(service, 'POST', '/api/events', {
        token: login.body.token,
        body: { ...event, clientName: 'Client', password: 'abc234', suggestedDeliveryCount: 40 },
      });
      assert.ok(created.status < 300, JSON.stringify(created.body));
    }
    if (EVENTS[1].mode === 'sharing') {
      await serviceCall(service, 'POST', `/api/events/${EVENTS[1].eventSlug}/convert-sharing`, { token: login.body.token });
    }
    // What the service itself answers to a wrong password: the screen must show exactly that.
    refusal = await serviceCall(service, 'POST', '/api/auth/login', { body: { email: EMAIL, password: 'not-the-password' } });
    assert.equal(refusal.status, 401);
    assert.ok(refusal.body.error, 'the service names its refusal');

    app = await startApp({ name: '10-signin' });
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
  });

  test('the sign-in screen shows first', async () => {
    await showsSignIn();
    assert.equal(await textOf('.card h1'), 'Sign in');
    assert.equal(await textOf('.brandline'), 'Velmora · Desktop');
    assert.equal(await textOf('button[type=submit]'), 'Sign in');
    const focused = await driver().executeScript('return document.activeElement && document.activeElement.id');
    assert.equal(focused, 'login-email');
    assert.equal(await driver().executeScript('return document.fonts ? document.fonts.size : 0'), 0, 'no web fonts');
    await screenshotWhenPainted('10-signin-screen');
  });

  test("a wrong password shows the service's error inline and as a toast", async () => {
    await (await driver().findElement(By.id('login-email'))).sendKeys(EMAIL);
    await (await driver().findElement(By.id('login-password'))).sendKeys('not-the-password');
    await (await driver().findElement(By.css('button[type=submit]'))).click();

    await waitForText('.alert--err', refusal.body.error);
    await waitForText('.toast--err .toast__msg', refusal.body.error);
    assert.equal(await (await driver().findElement(By.id('login-email'))).getAttribute('value'), EMAIL);
    await screenshotWhenPainted('10-signin-refused');
  });

  test('the right password shows the dashboard with the plan line and the events', async () => {
    const password = await driver().findElement(By.id('login-password'));
    await password.clear();
    await password.sendKeys(PASSWORD);
    await (await driver().findElement(By.css('button[type=submit]'))).click();

    await showsDashboard();
    await waitForText('.uplan', '2 / 10 events · 8 left');
    assert.equal(await textOf('.uname'), STUDIO);
    assert.equal(await textOf('.conn'), '● Connected');
    assert.equal(await textOf('.head h2'), 'My Events (2)');
    assert.deepEqual((await contents('.tile-title')).sort(), EVENTS.map((e) => e.title).sort());
    assert.deepEqual(await contents('.tab.active .tn'), ['TAB 1']);
    const sharing = await driver().findElement(By.xpath("//button[contains(@class,'tile')][.//div[text()='Spring Portraits']]"));
    assert.deepEqual(await contents('.badge', sharing), ['Awaiting client', 'Sharing']);
    assert.deepEqual(await contents('.tile-meta'), ['0 photos', '0 photos']);

    const stored = await app.invoke('keychain_get', { account: 'jwt' });
    assert.equal(stored.ok, true);
    assert.equal(typeof stored.value, 'string');
    assert.ok(stored.value.length > 0, 'the token is kept in the keyring');
    // Let the toast of the refusal run out so the picture shows the dashboard alone.
    await driver().wait(async () => (await driver().findElements(By.css('.toast'))).length === 0, 10000);
    await screenshotWhenPainted('10-dashboard');
  });

  test('a restart restores the session from the keyring', async () => {
    assert.deepEqual(await app.closeWindow(), { code: 0, signal: null });
    const dataRoot = app.dataRoot;
    await app.stop({ keepData: true });
    app = await startApp({ name: '10-signin-restart', dataRoot });

    await showsDashboard();
    assert.equal(await textOf('.uname'), STUDIO);
    await waitForText('.uplan', '2 / 10 events · 8 left');
    assert.equal((await driver().findElements(By.id('login-email'))).length, 0, 'no sign-in screen');
  });

  test('"Sign out" returns to the sign-in screen and forgets the token', async () => {
    await (await driver().findElement(By.xpath("//button[normalize-space(.)='Sign out']"))).click();
    await showsSignIn();
    assert.equal((await driver().findElements(By.css('.topbar'))).length, 0);
    assert.deepEqual(await app.invoke('keychain_get', { account: 'jwt' }), { ok: true, value: null });
    assert.equal(await driver().executeScript('return localStorage.getItem("brn.session.active")'), null);
    assert.deepEqual(await app.closeWindow(), { code: 0, signal: null });
  });
});
