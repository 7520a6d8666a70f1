// Browser test of the admin page's speaker cards against the real program (kelvane-live
// --headless) whose input is a replay of a LibriVox reader. The admin makes two cards, enrols
// both live from the input (the second is the same voice, so the program warns that the two
// sound alike), exports the cards and imports them into a second, fresh program, where both
// arrive with their fingerprints.
//
// Usage: node tests/e2e/speakers-page.mjs BUILD_FOLDER (KELVANE_SCREENSHOTS=FOLDER keeps
// screenshots).

import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { launchBrowser, shoot, startProgram as startProgramIn, wait } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');
const builtInPassword = 'PLANK!';
const startProgram = (data) => startProgramIn(build, data);
const librivox = '/usr/share/pocketsphinx/test/data/librivox';
const clips = ['0870', '0880', '0890', '0920', '0930'].map((n) =>
  path.join(librivox, 'sense_and_sensibility_01_austen_64kb-' + n + '.wav'));

// The samples of a 16 kHz mono 16-bit WAV file: the bytes of its "data" chunk.
function wavData(file) {
  const bytes = readFileSync(file);
  for (let at = 12; at + 8 <= bytes.length;) {
    const size = bytes.readUInt32LE(at + 4);
    if (bytes.toString('ascii', at, at + 4) === 'data') return bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error('kein data-Block in ' + file);
}

function writeReader(file) {
  // The program starts its service at once and hears the file as it runs: eight times the
  // reader's 25 s last for both enrolments.
  const once = clips.map(wavData);
  const data = Buffer.concat(Array(8).fill(once).flat());
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(16000, 24);
  header.writeUInt32LE(32000, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  writeFileSync(file, Buffer.concat([header, data]));
}


async function logIn(page, base) {
  await page.goto(base + '/admin/');
  await page.fill('#password', builtInPassword);
  await page.click('#login-form button[type=submit]');
  await page.waitForSelector('#app:not([hidden])', { timeout: wait });
  await page.click('#tabs button[data-tab="speakers"]');
  await page.waitForSelector('#tab-speakers:not([hidden])', { timeout: wait });
}

async function newCard(page, name, gender) {
  await page.fill('#speaker-new-name', name);
  await page.selectOption('#speaker-new-gender', gender);
  await page.click('#speaker-new-form button[type=submit]');
  await page.waitForSelector('#speaker-cards li:has-text("' + name + '")', { timeout: wait });
}

async function enrolLive(page, name) {
  await page.click('#speaker-cards li:has-text("' + name + '") button:has-text("Live einlernen")');
  await page.waitForFunction((n) => {
    const m = document.querySelector('#speaker-message');
    return m.classList.contains('ok') || m.classList.contains('error') ? m.textContent.startsWith('„' + n) || m.classList.contains('error') : false;
  }, name, { timeout: 60000 });
  const message = await page.textContent('#speaker-message');
  assert.match(message, new RegExp('^„' + name + '“ eingelernt \\(\\d+ s, live, '), message);
}

const fetchJSON = (page, url) => page.evaluate(async (u) => (await fetch(u, { cache: 'no-store' })).json(), url);

const started = Date.now();
const folder = mkdtempSync(path.join(tmpdir(), 'kelvane-speakers-'));
const programs = [];
let browser;
let failure = null;
try {
  const first = path.join(folder, 'first');
  const second = path.join(folder, 'second');
  for (const data of [first, second]) mkdirSync(data, { recursive: true });
  const reader = path.join(folder, 'lesung.wav');
  writeReader(reader);
  writeFileSync(path.join(first, 'settings.json'), JSON.stringify({ audioInputKind: 'replay', replayFile: reader }));

  const one = startProgram(first);
  programs.push(one.child);
  const base = 'http://127.0.0.1:' + await one.port;
  browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await logIn(page, base);
  assert.match(await page.textContent('#speaker-summary'), /^0 Karten · Erkennung ab Ähnlichkeit 0\.4$/);

  await newCard(page, 'Lesung', 'female');
  await newCard(page, 'Gast am Pult', 'male');
  await page.fill('#speaker-live-seconds', '15');
  await enrolLive(page, 'Lesung');
  await enrolLive(page, 'Gast am Pult');
  await shoot(page, 'speakers-enrolled');
  // The log the Live tab shows: the enrolment and the warning of the look-alike.
  const log = JSON.stringify((await fetchJSON(page, base + '/api/status')).log);
  assert.match(log, /Sprecher „Gast am Pult“ eingelernt \(\d+ s, live\)/);
  assert.match(log, /„Gast am Pult“ klingt sehr ähnlich wie „Lesung“, die Erkennung kann sie verwechseln/);

  // The cards, downloaded and carried to a fresh program.
  const download = page.waitForEvent('download');
  await page.click('#speaker-export');
  const file = path.join(folder, 'Sprecherkarten.json');
  await (await download).saveAs(file);
  const exported = JSON.parse(readFileSync(file, 'utf8'));
  assert.deepEqual(exported.map((c) => c.name), ['Lesung', 'Gast am Pult']);
  for (const card of exported) {
    assert.equal(card.enrolledFrom, 'live');
    assert.ok(card.embedding.length > 0);
  }
  assert.match(await page.textContent('#speaker-file-message'), /^2 Karten exportiert \(2 mit Fingerabdruck, 0 mit Foto\)\.$/);

  const two = startProgram(second);
  programs.push(two.child);
  const base2 = 'http://127.0.0.1:' + await two.port;
  const page2 = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
  page2.on('pageerror', (e) => pageErrors.push(e.message));
  await logIn(page2, base2);
  await page2.setInputFiles('#speaker-import', file);
  await page2.waitForFunction(() => /^Eingelesen: /.test(document.querySelector('#speaker-file-message').textContent),
    null, { timeout: wait });
  assert.match(await page2.textContent('#speaker-file-message'), /^Eingelesen: 2 neu, 0 aktualisiert, 0 Fotos$/);
  const cards = await fetchJSON(page2, base2 + '/api/speakers');
  assert.deepEqual(cards.profiles.map((c) => [c.id, c.enrolled, c.enrolledFrom]),
    [['lesung', true, 'live'], ['gast-am-pult', true, 'live']]);
  await shoot(page2, 'speakers-imported');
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
  console.error('speakers page: ' + (failure.stack ? failure.stack : failure));
  process.exit(1);
}
console.log('speakers page: ok in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
