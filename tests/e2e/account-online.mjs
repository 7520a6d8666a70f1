// End-to-end test of the account and online sending in the Kanzelfunk edition: the headless
// program against the fake platform program on loopback. The technician signs in through the
// browser (headless Debian chromium, driven by playwright-core), sees the account's voices and
// the account's terms in the session's glossary, switches to online sending and starts it on a
// replayed recording; the platform gets the start message and the audio blocks, drops the link,
// and the program reconnects after its first wait; the stop message goes out before the close.
//
// Usage: node tests/e2e/account-online.mjs BUILD_FOLDER

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import assert from 'node:assert/strict';
import { launchBrowser, wait } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const admin = 'konto-e2e-admin-0123456789';

// A port that is free now, below the kernel's range for outgoing connections: another test's
// connection cannot take it before the program binds it.
function freePort() {
  return new Promise((resolve) => {
    const attempt = () => {
      const port = 20000 + Math.floor(Math.random() * 12000);
      const server = net.createServer();
      server.once('error', attempt);
      server.listen(port, '127.0.0.1', () => server.close(() => resolve(port)));
    };
    attempt();
  });
}

async function until(what, check, ms = wait) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out: ' + what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function startFake() {
  const fake = spawn(path.join(build, 'tests', 'fake_plattform'), ['--http'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: fake.stdout });
  const state = { url: null, counts: null, listed: [] };
  lines.on('line', (line) => {
    if (line.startsWith('Plattform: ')) state.url = line.slice(11).replace(/\/$/, '');
    const m = line.match(/^Sender: (\d+), Nachrichten: (\d+), Blöcke: (\d+)/);
    if (m) state.counts = { sender: +m[1], messages: +m[2], blocks: +m[3] };
    if (line.startsWith('  ') && !line.startsWith('  Besucher')) state.listed.push(JSON.parse(line.trim()));
  });
  return {
    state,
    send: (line) => fake.stdin.write(line + '\n'),
    async counts() {
      state.counts = null;
      fake.stdin.write('\n');
      return until('fake counts', () => state.counts);
    },
    async messages() {
      state.listed = [];
      state.counts = null;
      fake.stdin.write('liste\n');
      await until('fake list', () => state.counts && state.listed.length > 0 && state.listed);
      return state.listed;
    },
    stop: () => fake.stdin.end(),
  };
}

const started = Date.now();
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'konto-e2e-'));
// The sender joins the replay only once its link stands, which on two busy cores took longer than
// the 3.1 s fixture lasts: the recording plays six times over (a plain 44-byte WAV header).
const fixture = fs.readFileSync(path.join(root, 'tests', 'data', 'sound', 'speech-test-0-145.wav'));
const samples = fixture.subarray(44);
const replay = Buffer.concat([fixture.subarray(0, 44), ...Array(6).fill(samples)]);
replay.writeUInt32LE(replay.length - 8, 4);
replay.writeUInt32LE(replay.length - 44, 40);
fs.writeFileSync(path.join(folder, 'replay.wav'), replay);
fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({
  adminToken: admin,
  replayFile: path.join(folder, 'replay.wav'),
  audioInputKind: 'replay',
}));
const fake = startFake();
await until('fake platform', () => fake.state.url);
fake.send('stimmen {"auswahl":[{"sprache":"en","name":"Englisch","wahl":{"art":"standard","id":"v1","anzeigeName":"Emma"}}]}');
fake.send('glossar en {"eintraege":[{"quelle":"gemeinde","begriff":"Petrikirche","ziel":"St Peter\'s"}]}');
fake.send('antwort start {"type":"status","zustand":"laeuft","hoererGesamt":1}');

const port = await freePort();
const app = spawn(path.join(build, 'src', 'kelvane-live'), ['--headless', '--data-dir', folder, '--port', String(port)], {
  stdio: ['ignore', 'ignore', 'inherit'],
  env: {
    ...process.env, KF_PRODUKT: '1', KF_KONTO_URL: fake.state.url, KF_KEIN_BROWSER: '1',
    KELVANELIVE_NO_KEYCHAIN: '1', KELVANELIVE_NO_DISK_LOG: '1', KELVANELIVE_NO_BONJOUR: '1',
  },
});
const api = async (route, method = 'GET', body) => {
  const r = await fetch(`http://127.0.0.1:${port}${route}`, {
    method, headers: { Authorization: 'Bearer ' + admin }, body: body && JSON.stringify(body),
  });
  return r.json();
};

let browser;
try {
  await until('server', () => api('/api/konto').then((k) => k.zustand === 'abgemeldet', () => false));

  const login = await api('/api/konto/anmelden', 'POST');
  assert.match(login.browserURL, /\/konto\/app-anmelden\?redirect=http%3A%2F%2F127\.0\.0\.1%3A\d+%2Fanmeldung/);
  browser = await launchBrowser();
  const page = await browser.newPage();
  await page.goto(login.browserURL);
  await page.click('#anmelden');
  await page.waitForSelector('#ergebnis', { timeout: wait });
  assert.equal(await page.textContent('#ergebnis'), 'Angemeldet – zurück zur App');
  const account = await until('signed in', () => api('/api/konto').then((k) => k.glossarAnzahl === 1 && k));
  assert.equal(account.zustand, 'angemeldet');
  assert.equal(account.stimmen[0].anzeige, 'Emma');
  const glossary = await api('/api/v1/glossary');
  assert.ok(glossary.entries.some((e) => e.term === 'Petrikirche' && e.group === 'Konto'));

  const onlinePath = await api('/api/online/weg', 'PUT', { weg: 'online' });
  assert.equal(onlinePath.weg, 'online');
  await api('/api/online/start', 'POST');
  await until('sending', () => api('/api/online').then((o) => o.zustand === 'laeuft'));
  // The replay starts behind the recognizer's and the sender's start; on two cores under the
  // sanitizers the first second of audio can take longer than a page's step.
  await until('audio blocks', () => fake.counts().then((c) => c.blocks >= 10), 4 * wait);
  const start = (await fake.messages())[0];
  assert.equal(start.type, 'start');
  assert.equal(start.quelle, 'de');

  fake.send('trennen');
  await until('the loss', () => api('/api/online').then((o) => o.zustand === 'getrennt'));
  const lost = Date.now();
  await until('the reconnect', () => api('/api/online').then((o) => o.zustand === 'laeuft' && o.versuche === 0));
  assert.ok(Date.now() - lost > 1500, 'the first reconnect waits 2 s');

  await api('/api/online/stopp', 'POST');
  await until('closed', () => fake.counts().then((c) => c.sender === 0));
  const messages = await fake.messages();
  assert.equal(messages[messages.length - 1].type, 'stopp');
  assert.equal((await api('/api/online')).zustand, 'aus');
} catch (error) {
  console.error('konto online: ' + (error.stack || error));
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  const exited = new Promise((resolve) => app.on('exit', resolve));
  app.kill('SIGTERM');
  const timer = setTimeout(() => app.kill('SIGKILL'), 5000);
  await exited;
  clearTimeout(timer);
  fake.stop();
  fs.rmSync(folder, { recursive: true, force: true });
}
if (!process.exitCode) console.log('konto online: ok in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
