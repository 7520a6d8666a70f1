// Browser test of the admin page: headless Debian chromium, driven by playwright-core,
// against the real server with a scripted session (kelvane_scripted_server). It logs in as
// technik (settings locked) and then as admin in the same page, follows the live status,
// starts and pauses the service, sets hints and the sermon language, saves a settings
// change, sees a refused guest block, saves the glossary, and sees a service that
// recognises nothing, or translates nothing, said as such. At the desk's width of 1280 px the
// glossary has the page's width, the bar's button can be read in both colour schemes, the
// picture tab asks for no picture that cannot come, and an admin on the built-in password is
// warned. A second server, on the built-in admin password, shows the warning.
//
// Usage: node tests/e2e/admin-page.mjs BUILD_FOLDER (as for visitor-page.mjs).

import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { ScriptedServer, runBrowserTest, shoot, wait } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');
const password = 'Sakristei-7';
const technicianPassword = 'Mischpult-3';

const textIs = (page, selector, text) => page.waitForFunction(([s, t]) => {
  const node = document.querySelector(s);
  return node && node.textContent === t;
}, [selector, text], { timeout: wait });

async function logIn(page, secret, roleTitle) {
  await page.fill('#password', secret);
  await page.click('#login-form button[type=submit]');
  await page.waitForSelector('#app:not([hidden])', { timeout: wait });
  await textIs(page, '#role', roleTitle);
}

const setup = { build, serverArgs: ['--admin-password', password, '--technik-password', technicianPassword] };
const desk = { viewport: { width: 1280, height: 900 } };
// The admin password a fresh installation has.
const builtInPassword = 'PLANK!';

// The contrast ratio (WCAG) of a node's text against the first background behind it that is
// not transparent, from the computed styles.
const contrast = (page, selector) => page.$eval(selector, (node) => {
  const rgba = (text) => {
    const [r, g, b, a] = text.match(/[\d.]+/g).map(Number);
    return { r, g, b, a: a === undefined ? 1 : a };
  };
  let back = { r: 255, g: 255, b: 255, a: 1 };
  for (let n = node; n; n = n.parentElement) {
    const c = rgba(getComputedStyle(n).backgroundColor);
    if (c.a > 0) { back = c; break; }
  }
  const f = rgba(getComputedStyle(node).color);
  const front = { r: f.r * f.a + back.r * (1 - f.a), g: f.g * f.a + back.g * (1 - f.a), b: f.b * f.a + back.b * (1 - f.a) };
  const luminance = (c) => {
    const lin = (v) => { const x = v / 255; return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
  };
  const [hi, lo] = [luminance(front), luminance(back)].sort((a, b) => b - a);
  return (hi + 0.05) / (lo + 0.05);
});

// A small grey JPEG, as the preview route hands out.
const jpeg = execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'color=c=gray:s=64x36', '-frames:v', '1',
  '-f', 'mjpeg', '-']).toString('base64');

runBrowserTest('admin page', setup, async ({ server, browser, base }) => {
  await server.send({ cmd: 'status', live: false, scene: 'predigt', source: 'de', languages: [
    { code: 'en', name: 'English', audio: false }] });

  const page = await (await browser.newContext(desk)).newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  const requests = [];
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  const missing = [];
  page.on('response', (r) => { if (r.status() === 404) missing.push(new URL(r.url()).pathname); });

  // Without a login the page asks for the password; a wrong one is refused with the server's text.
  await page.goto(base + '/admin/');
  await page.waitForSelector('#login:not([hidden])', { timeout: wait });
  await page.fill('#password', 'falsch');
  await page.click('#login-form button[type=submit]');
  await textIs(page, '#login-error', 'Passwort falsch');

  // Technik operates but sees the settings locked, its secrets only as set or not.
  await logIn(page, technicianPassword, 'Technik');
  await page.click('#tabs button[data-tab="settings"]');
  const controlToken = page.locator('#settings-form fieldset', { has: page.locator('legend', { hasText: 'Zugangsschlüssel' }) })
    .locator('label', { hasText: 'control' }).locator('input');
  await controlToken.waitFor({ timeout: wait });
  assert.equal(await controlToken.getAttribute('type'), 'checkbox');
  assert.ok(await page.isDisabled('#gn-enabled'));
  assert.ok(!(await page.isVisible('#settings-save')));
  await page.click('#logout');
  await page.waitForSelector('#login:not([hidden])', { timeout: wait });

  await logIn(page, password, 'Admin');
  // An own admin password: no warning.
  assert.ok(await page.isHidden('#default-password'));

  // The bar's button is read against the dark bar, in the light and the dark scheme.
  for (const colorScheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme });
    const ratio = await contrast(page, '#logout');
    assert.ok(ratio >= 4.5, 'Abmelden: Kontrast ' + ratio.toFixed(2) + ':1 im Schema ' + colorScheme);
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await shoot(page, 'admin-live-1280');

  // The live status: first read, then what the event socket brings.
  await textIs(page, '#live-state', 'Nicht gestartet');
  await page.waitForSelector('#connection.on', { timeout: wait });
  await server.send({ cmd: 'scene', scene: 'lied' });
  await page.waitForSelector('#scenes button.active[data-scene="lied"]', { timeout: wait });

  // Start and pause the service.
  await page.click('#btn-start');
  await textIs(page, '#live-state', 'Live');
  await page.waitForSelector('#btn-pause:not([disabled])', { timeout: wait });
  await page.click('#btn-pause');
  await textIs(page, '#live-state', 'Pausiert');
  assert.ok(await page.isEnabled('#btn-resume'));

  // Hints go with their text; the reply's status shows them.
  await page.fill('#hints', 'Heute: Taufe von <Lena>');
  await page.click('#btn-hints');
  await page.click('#sources button[data-source="auto"]');
  await page.waitForSelector('#sources button.active[data-source="auto"]', { timeout: wait });

  // A settings change: only the changed member goes to the server.
  await page.click('#tabs button[data-tab="settings"]');
  await page.waitForSelector('#gn-enabled:not([disabled])', { timeout: wait });
  const translator = page.locator('#settings-form fieldset', { has: page.locator('legend', { hasText: 'Übersetzung' }) });
  const topic = translator.locator('label', { hasText: 'topic' }).locator('input');
  await topic.waitFor({ timeout: wait });
  // The members the server never changes stay locked for admin too, as the server lists them.
  const online = page.locator('#settings-form fieldset', { has: page.locator('legend', { hasText: 'Online-Zugang' }) });
  assert.ok(await online.locator('label', { hasText: 'address' }).locator('input').isDisabled());
  assert.ok(await translator.locator('label', { hasText: 'balanceSetAt' }).locator('input').isDisabled());
  assert.ok(await online.locator('label', { hasText: 'enabled' }).locator('input').isEnabled());
  await topic.fill('Erntedank');
  await page.click('#settings-save');
  await textIs(page, '#settings-message', 'Gespeichert');

  // A refused guest block shows the server's text and stores nothing.
  await page.check('#gn-enabled');
  await page.selectOption('#gn-mode', 'range');
  await page.fill('#gn-ranges', '10.20.0.0/33');
  await page.click('#gn-save');
  await textIs(page, '#gn-message', 'Kein gültiger Bereich: 10.20.0.0/33 (Beispiel 10.20.0.0/24)');

  // The glossary: a new entry saved and shown as stored.
  await page.click('#tabs button[data-tab="glossary"]');
  await page.click('#glossary-add');
  const row = page.locator('#glossary-rows tr').first();
  await row.locator('td').nth(0).locator('input').fill('Gnade');
  await row.locator('textarea').fill('en=grace');
  await page.click('#glossary-save');
  await textIs(page, '#glossary-message', 'Gespeichert: 1 Einträge');

  // At 1280 px the table has the page's width: a long term shows whole, every field and the
  // remove buttons stay inside the card.
  await page.click('#glossary-add');
  const long = page.locator('#glossary-rows tr').first();
  await long.locator('td').nth(0).locator('input').fill('Gottesdienstordnung');
  await long.locator('textarea').fill('en=order of service\nfr=ordre du culte');
  const layout = await page.evaluate(() => {
    const card = document.querySelector('#tab-glossary > .card').getBoundingClientRect();
    const tab = document.getElementById('tab-glossary').getBoundingClientRect();
    const term = document.querySelector('#glossary-rows tr input');
    const scroll = document.querySelector('#tab-glossary table').parentElement;
    const outside = [...document.querySelectorAll('#glossary-rows input, #glossary-rows textarea, #glossary-rows select, #glossary-rows button')]
      .filter((n) => { const r = n.getBoundingClientRect(); return r.left < card.left || r.right > card.right; }).length;
    return { card: card.width, tab: tab.width, termCut: term.scrollWidth > term.clientWidth, termWidth: term.clientWidth,
      overflow: scroll.scrollWidth > scroll.clientWidth, outside };
  });
  assert.ok(layout.card >= layout.tab - 1, 'Glossar-Karte ' + layout.card + ' px von ' + layout.tab + ' px');
  assert.ok(!layout.termCut && layout.termWidth >= 150, 'Begriff abgeschnitten: ' + JSON.stringify(layout));
  assert.ok(!layout.overflow, 'Tabelle breiter als die Karte');
  assert.equal(layout.outside, 0, 'Felder außerhalb der Karte');
  await shoot(page, 'admin-glossary-1280');
  await long.locator('button', { hasText: 'Entfernen' }).click();

  // The picture tab: without NDI no picture is asked for and none is shown broken; with a
  // source and a picture the preview shows it.
  await page.click('#tabs button[data-tab="video"]');
  await textIs(page, '#video-message', 'Kein Bild: NDI ist auf diesem Computer nicht eingerichtet');
  assert.ok(await page.isHidden('#video-preview-img'));
  assert.deepEqual(requests.filter((p) => p.endsWith('/vorschau')), []);
  assert.deepEqual(missing, []);
  await shoot(page, 'admin-video-none-1280');
  await server.send({ cmd: 'video', ndiSource: 'Kamera Altar', jpeg });
  await page.waitForFunction(() => {
    const img = document.getElementById('video-preview-img');
    return !img.hidden && img.complete && img.naturalWidth === 64;
  }, null, { timeout: wait });
  assert.equal(await page.textContent('#video-message'), '');
  await server.send({ cmd: 'video', ndiSource: '' });
  await textIs(page, '#video-message', 'Kein Bild: keine Videoquelle gewählt');
  assert.ok(await page.isHidden('#video-preview-img'));

  // A service without a recognizer is no healthy "Live": the page says that nothing is
  // recognised and what to put where; with a recognizer it names what runs.
  await page.click('#tabs button[data-tab="live"]');
  const problem = 'Sprachmodell für de fehlt: ggml-base.bin in /daten/models ablegen';
  await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: [
    { code: 'en', name: 'English', audio: false }], recognizer: { name: '', problem } });
  await server.send({ cmd: 'live', value: true });
  await textIs(page, '#live-state', 'Live – keine Spracherkennung');
  await page.waitForSelector('#recognition-problem:not([hidden])', { timeout: wait });
  assert.match(await page.textContent('#recognition-problem'), /Keine Spracherkennung: es wird nichts erkannt/);
  // Not "copy the file by hand": the way to the download beside it.
  assert.equal(await page.textContent('#recognition-problem-text'),
    'Kein Sprachmodell für DE: unter „Einstellungen › Sprachmodell“ herunterladen, dann die Sitzung neu starten.');
  assert.ok(await page.isVisible('#recognition-problem'));
  assert.equal(await page.textContent('#recognizer'), '');
  await page.click('#recognition-to-model');
  await page.waitForSelector('#tab-settings:not([hidden])', { timeout: wait });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'model-download');
  await page.click('#tabs button[data-tab="live"]');
  await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: [
    { code: 'en', name: 'English', audio: false }], recognizer: { name: 'Whisper base' } });
  await server.send({ cmd: 'live', value: true });
  await textIs(page, '#live-state', 'Live');
  await textIs(page, '#recognizer', 'Spracherkennung: Whisper base');
  assert.ok(!(await page.isVisible('#recognition-problem')));

  // Without a translator the readers get the test translator's marked source text: the page
  // says that nothing is translated, marks the language and the text, and shows no delay.
  await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: [
    { code: 'en', name: 'English', audio: false, translated: false }], recognizer: { name: 'Whisper base' },
  testTranslations: 2 });
  await server.send({ cmd: 'live', value: true });
  await page.waitForSelector('#translation-problem:not([hidden])', { timeout: wait });
  assert.match(await page.textContent('#translation-problem'), /Keine echte Übersetzung/);
  assert.equal(await page.textContent('#translation-problem-text'),
    'English (en): Claude nicht erreichbar. Claude-Schlüssel und Netz prüfen (Einstellungen). 2 Texte der Attrappe.');
  // Each language's own cause: held back by the model here, no model here writes it, no key.
  const causes = [
    [[['en', 'heldBack']], 'English (en): auf diesem Computer zurückgehalten, das Modell ist unsicher.'],
    [[['es', 'noModel'], ['uk', 'noModel']], 'Español (es), Українська (uk): kein Modell auf diesem Computer ' +
      'schreibt diese Sprache, nur mit Claude-Schlüssel und Netz.'],
    [[['en', 'noTranslator']], 'English (en): kein Übersetzer eingestellt. Claude-Schlüssel eintragen (Einstellungen).'],
    [[['uk', 'noModel'], ['en', 'heldBack']], 'English (en): auf diesem Computer zurückgehalten, das Modell ist ' +
      'unsicher. Українська (uk): kein Modell auf diesem Computer schreibt diese Sprache, nur mit Claude-Schlüssel ' +
      'und Netz.'],
  ];
  const names = { en: 'English', es: 'Español', uk: 'Українська' };
  for (const [rows, text] of causes) {
    await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: rows.map(([code, cause]) =>
      ({ code, name: names[code], audio: false, translated: false, untranslatedCause: cause })),
    recognizer: { name: 'Whisper base' }, testTranslations: 3 });
    await server.send({ cmd: 'live', value: true });
    await textIs(page, '#translation-problem-text', text + ' 3 Texte der Attrappe.');
  }
  await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: [
    { code: 'en', name: 'English', audio: false, translated: false }], recognizer: { name: 'Whisper base' },
  testTranslations: 2 });
  await server.send({ cmd: 'live', value: true });
  const languageRow = page.locator('#languages li', { hasText: 'English' });
  assert.equal(await languageRow.locator('.badge.red').textContent(), 'nicht übersetzt');
  await server.send({ cmd: 'sentence', seq: 41, text: 'Gnade sei mit euch.' });
  await server.send({ cmd: 'translation', seq: 41, language: 'en', text: '[en] Gnade sei mit euch.', test: true });
  await page.waitForSelector('#sentences li.failed', { timeout: wait });
  assert.equal(await page.textContent('#sentences li.failed'), 'en: [en] Gnade sei mit euch. (nicht übersetzt)');
  await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: [
    { code: 'en', name: 'English', audio: false, translated: true }], recognizer: { name: 'Whisper base' } });
  await server.send({ cmd: 'live', value: true });
  await page.waitForSelector('#translation-problem', { state: 'hidden', timeout: wait });
  assert.equal(await languageRow.locator('.badge').count(), 0);

  const calls = await server.send({ cmd: 'calls' });
  assert.deepEqual(calls.control, ['start', 'pause', 'hints:Heute: Taufe von <Lena>', 'sourceAuto:true']);
  assert.deepEqual(calls.settings, [{ translator: { topic: 'Erntedank' } }]);
  assert.deepEqual(calls.glossary, [{ note: '', term: 'Gnade', translations: { en: 'grace' } }]);
  // The form shows the settings as the server stored them.
  assert.equal(await topic.inputValue(), 'Erntedank');
  assert.deepEqual(pageErrors, []);

  // On the built-in admin password the admin is warned after the login and after a reload,
  // and led to the field that changes it; technik is not told.
  const folder = mkdtempSync(path.join(tmpdir(), 'kelvane-e2e-'));
  const fresh = new ScriptedServer(build, folder, ['--admin-password', builtInPassword, '--technik-password', technicianPassword]);
  try {
    const freshBase = 'http://127.0.0.1:' + (await fresh.started());
    await fresh.send({ cmd: 'status', live: false, scene: 'predigt', source: 'de', languages: [] });
    const other = await (await browser.newContext(desk)).newPage();
    await other.goto(freshBase + '/admin/');
    await other.waitForSelector('#login:not([hidden])', { timeout: wait });
    await logIn(other, technicianPassword, 'Technik');
    assert.ok(await other.isHidden('#default-password'));
    await other.click('#logout');
    await other.waitForSelector('#login:not([hidden])', { timeout: wait });
    await logIn(other, builtInPassword, 'Admin');
    await other.waitForSelector('#default-password:not([hidden])', { timeout: wait });
    assert.match(await other.textContent('#default-password'), /Das Admin-Passwort ist noch die Voreinstellung/);
    await shoot(other, 'admin-default-password-1280');
    await other.reload();
    await other.waitForSelector('#default-password:not([hidden])', { timeout: wait });
    await other.click('#default-password-change');
    await other.waitForSelector('#tab-settings:not([hidden])', { timeout: wait });
    await other.waitForFunction(() => document.activeElement === document.getElementById('pw-admin'), null, { timeout: wait });
    await other.click('#logout');
    await other.waitForSelector('#login:not([hidden])', { timeout: wait });
    assert.ok(await other.isHidden('#default-password'));
  } finally {
    await fresh.close();
    rmSync(folder, { recursive: true, force: true });
  }
});
