// Browser test of the admin page's training view against the real program (kelvane-live
// --headless) with three recorded services in its recordings folder, in which "Gnade" is
// rendered "grace" five times and "mercy" four times. The admin mines the suggestions, sees
// the term as inconsistent with both renderings, picks "mercy", saves and deletes an approved
// example, tries a test sentence and carries the training file to a second, fresh program,
// whose glossary and examples then match the first's.
//
// Usage: node tests/e2e/training-page.mjs BUILD_FOLDER (KELVANE_SCREENSHOTS=FOLDER keeps
// screenshots).

import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { launchBrowser, shoot, startProgram as startProgramIn, wait } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');
const builtInPassword = 'PLANK!';
const startProgram = (data) => startProgramIn(build, data);

const graceSentences = [
  ['Wir leben allein aus Gnade und Vertrauen.', 'We live by grace and trust alone.'],
  ['Seine Gnade ist jeden Morgen neu.', 'His grace is new every morning.'],
  ['Gottes Gnade vergibt uns jeden Tag.', "God's mercy forgives us every day."],
  ['Die Gnade trägt uns durch schwere Zeiten.', 'Grace carries us through hard times.'],
  ['Paulus schreibt von der Gnade für alle Menschen.', 'Paul writes about grace for all people.'],
  ['In seiner Gnade sieht er uns an.', 'In his mercy he looks at us.'],
  ['Wir singen von Gnade und Frieden.', 'We sing of grace and peace.'],
  ['Die Gnade ist größer als unsere Schuld.', 'Mercy is greater than our guilt.'],
  ['Wir bitten um Gnade für die Welt.', 'We ask for mercy for the world.']
];

function recordServices(folder) {
  const ids = ['2026-12-20_1000', '2026-12-13_1000', '2026-12-06_1000'];
  let seq = 1;
  ids.forEach((id, s) => {
    const list = [];
    for (let i = 0; i < 10; i++) {
      const n = s * 10 + i + 1;
      list.push({ seq: seq++, source: 'de', text: 'Heute lesen wir Psalm ' + n + '.', translations: { en: 'Today we read psalm ' + n + '.' } });
    }
    for (const [text, en] of graceSentences.slice(s * 3, s * 3 + 3)) list.push({ seq: seq++, source: 'de', text, translations: { en } });
    mkdirSync(path.join(folder, id), { recursive: true });
    writeFileSync(path.join(folder, id, 'transcript.json'), JSON.stringify(list));
  });
}


async function logIn(page, base) {
  await page.goto(base + '/admin/');
  await page.fill('#password', builtInPassword);
  await page.click('#login-form button[type=submit]');
  await page.waitForSelector('#app:not([hidden])', { timeout: wait });
  await page.click('#tabs button[data-tab="training"]');
  await page.waitForSelector('#tab-training:not([hidden])', { timeout: wait });
}

const fetchJSON = (page, url) => page.evaluate(async (u) => (await fetch(u, { cache: 'no-store' })).json(), url);

const started = Date.now();
const folder = mkdtempSync(path.join(tmpdir(), 'kelvane-training-'));
const programs = [];
let browser;
let failure = null;
try {
  const first = path.join(folder, 'first');
  const second = path.join(folder, 'second');
  for (const data of [first, second]) mkdirSync(data, { recursive: true });
  writeFileSync(path.join(first, 'settings.json'), JSON.stringify({ recordingFolder: path.join(folder, 'recordings') }));
  recordServices(path.join(folder, 'recordings'));

  const one = startProgram(first);
  programs.push(one.child);
  const base = 'http://127.0.0.1:' + await one.port;
  browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await logIn(page, base);
  // This church's glossary has no "Gnade" yet (the standard glossary settles it as "grace").
  await page.evaluate(async (b) => {
    const entries = await (await fetch(b + '/api/glossary', { cache: 'no-store' })).json();
    await fetch(b + '/api/glossary', { method: 'PUT', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(entries.filter((e) => e.term !== 'Gnade')) });
  }, base);

  // The suggestions: Gnade is inconsistent, with both renderings and their examples.
  await page.click('#training-mine');
  const item = '#training-suggestions [data-key="uneinheitlich:en:gnad"]';
  await page.waitForSelector(item, { timeout: wait });
  const text = await page.textContent(item);
  assert.match(text, /„Gnade“ → en \(9 Sätze\)/);
  assert.match(text, /grace ×5: Wir leben allein aus Gnade/);
  assert.match(text, /mercy ×4: Gottes Gnade vergibt uns jeden Tag/);
  // The three services and the program's own running service ("aktuell", still empty).
  assert.match(await page.textContent('#training-summary'), /Gottesdienste, 39 Sätze gelesen/);
  await shoot(page, 'training-suggestions');

  // The church picks "mercy"; the glossary holds it and the history has the step.
  await page.click(item + ' button:has-text("„mercy“ übernehmen")');
  await page.waitForFunction(() => /„Gnade“ steht im Glossar/.test(document.querySelector('#training-message').textContent),
    null, { timeout: wait });
  assert.equal(await page.$(item), null);
  const glossary = await fetchJSON(page, base + '/api/glossary');
  const entry = glossary.find((e) => e.term === 'Gnade');
  assert.deepEqual(entry.translations, { en: 'mercy' });
  const history = await fetchJSON(page, base + '/api/v1/verlauf');
  assert.equal(history.eintraege[0].bereich, 'glossar');
  assert.equal(history.eintraege[0].was, 'Glossar-Eintrag ‚Gnade‘ angelegt');

  // An approved example, shown and then deleted.
  await page.fill('#training-example-text', 'Die Gnade unseres Herrn sei mit euch.');
  await page.fill('#training-example-translation', 'The grace of our Lord be with you.');
  await page.click('#training-example-form button[type=submit]');
  await page.waitForSelector('#training-examples li', { timeout: wait });
  assert.match(await page.textContent('#training-examples'), /en: The grace of our Lord be with you\./);

  // The test sentence goes through the program's translators.
  await page.fill('#training-test-text', 'Gnade sei mit euch.');
  await page.click('#training-test-form button[type=submit]');
  await page.waitForSelector('#training-test-result .training-translation', { timeout: wait });
  assert.match(await page.textContent('#training-test-result'), /Glossar: Gnade/);
  await shoot(page, 'training-examples-and-test');

  // The training file, carried to a fresh program.
  const download = page.waitForEvent('download');
  await page.click('#training-export');
  const file = path.join(folder, 'training-export.json');
  await (await download).saveAs(file);
  const exported = JSON.parse(readFileSync(file, 'utf8'));
  assert.equal(exported.format, 'kelvane-training');
  assert.equal(exported.examples.length, 1);

  const two = startProgram(second);
  programs.push(two.child);
  const base2 = 'http://127.0.0.1:' + await two.port;
  const page2 = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
  page2.on('pageerror', (e) => pageErrors.push(e.message));
  await logIn(page2, base2);
  await page2.setInputFiles('#training-import', file);
  await page2.waitForFunction(() => /^Eingelesen: /.test(document.querySelector('#training-file-message').textContent),
    null, { timeout: wait });
  assert.match(await page2.textContent('#training-file-message'), /1 Beispiele/);
  // The same entries; terms the fresh installation had already keep their place there.
  const byTerm = (list) => [...list].sort((a, b) => a.term.localeCompare(b.term));
  assert.deepEqual(byTerm(await fetchJSON(page2, base2 + '/api/glossary')), byTerm(await fetchJSON(page, base + '/api/glossary')));
  const examples = (t) => t.examples.map(({ id, source, text, translations }) => ({ id, source, text, translations }));
  assert.deepEqual(examples(await fetchJSON(page2, base2 + '/api/training')), examples(await fetchJSON(page, base + '/api/training')));
  await page2.waitForSelector('#training-examples li', { timeout: wait });
  await shoot(page2, 'training-imported');

  // Deleting the example in the first program empties its list.
  await page.click('#training-examples li button:has-text("Löschen")');
  await page.waitForFunction(() => document.querySelectorAll('#training-examples li').length === 0, null, { timeout: wait });
  assert.deepEqual(pageErrors, []);
} catch (error) {
  failure = error;
}
if (browser) await browser.close();
for (const child of programs) {
  child.kill('SIGTERM');
  await new Promise((resolve) => { if (child.exitCode !== null) resolve(); else child.on('exit', resolve); });
}
rmSync(folder, { recursive: true, force: true });
if (failure) {
  console.error('training page: ' + (failure.stack ? failure.stack : failure));
  process.exit(1);
}
console.log('training page: ok in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
