// What the browser tests share: the scripted server (kelvane_scripted_server, the real web
// server against a scripted session) and headless Debian chromium.

import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { chromium } from 'playwright-core';

// How long a page may take to show what a step expects.
export const wait = 10000;

// With KELVANE_SCREENSHOTS=FOLDER the tests leave screenshots of what they checked there.
export async function shoot(page, name) {
  const folder = process.env.KELVANE_SCREENSHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: path.join(folder, name + '.png'), fullPage: true });
}

export function findChromium() {
  if (process.env.KELVANE_CHROMIUM) return process.env.KELVANE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium nicht gefunden (PATH oder KELVANE_CHROMIUM)');
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
}

// The scripted server: one JSON command per line in, one answer per line out. `build` holds
// tests/kelvane_scripted_server and web/ (the served folder).
export class ScriptedServer {
  constructor(build, hls, extraArgs = []) {
    const program = path.join(build, 'tests', 'kelvane_scripted_server');
    const web = path.join(build, 'web');
    this.process = spawn(program, ['--web', web, '--hls', hls, '--port', '0', ...extraArgs],
      { stdio: ['pipe', 'pipe', 'inherit'] });
    // Lines nobody asked for yet wait in `ready`; askers that came first wait in `waiting`.
    this.ready = [];
    this.waiting = [];
    this.lines = readline.createInterface({ input: this.process.stdout });
    this.lines.on('line', (line) => {
      const message = JSON.parse(line);
      const next = this.waiting.shift();
      if (next) next(message);
      else this.ready.push(message);
    });
  }
  nextLine() {
    if (this.ready.length) return Promise.resolve(this.ready.shift());
    return new Promise((resolve) => this.waiting.push(resolve));
  }
  async started() { this.port = (await this.nextLine()).port; return this.port; }
  async send(command) {
    const answer = this.nextLine();
    this.process.stdin.write(JSON.stringify(command) + '\n');
    const got = await answer;
    if (got.error) throw new Error(command.cmd + ': ' + got.error);
    return got;
  }
  async restart() {
    const answer = this.nextLine();
    this.process.stdin.write('{"cmd":"restart"}\n');
    const port = (await answer).port;
    await this.nextLine(); // {"ok":"restart"}
    return port;
  }
  // Its end: a sanitizer report or a crash in the server fails the test.
  async close() {
    const exited = new Promise((resolve) => this.process.on('exit', (code, signal) => resolve({ code, signal })));
    this.process.stdin.end();
    const { code, signal } = await exited;
    if (code !== 0) throw new Error('Server endete mit ' + (signal || code));
  }
}

// One browser test: a scripted server on its own HLS folder (`prepare` may fill it first,
// `serverArgs` go to the program), one browser, and `body({ server, browser, port, base })`.
// Both are closed whatever happens; a failure ends the process with status 1.
export async function runBrowserTest(name, { build, prepare, serverArgs = [] }, body) {
  const started = Date.now();
  const folder = mkdtempSync(path.join(tmpdir(), 'kelvane-e2e-'));
  let server;
  let browser;
  let failure = null;
  try {
    const hls = path.join(folder, 'hls');
    mkdirSync(hls);
    if (prepare) prepare(hls);
    server = new ScriptedServer(build, hls, serverArgs);
    const port = await server.started();
    browser = await launchBrowser();
    await body({ server, browser, port, base: 'http://127.0.0.1:' + port });
  } catch (error) {
    failure = error;
  }
  if (browser) await browser.close();
  try {
    if (server) await server.close();
  } catch (error) {
    failure = failure || error;
  }
  rmSync(folder, { recursive: true, force: true });
  if (failure) {
    console.error(name + ': ' + (failure.stack ? failure.stack : failure));
    process.exit(1);
  }
  console.log(name + ': ok in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
}

// The real program, headless, on a data folder of its own; `port` resolves once its server
// listens on the port it was given by the system.
export function startProgram(build, data) {
  const child = spawn(path.join(build, 'src', 'kelvane-live'), ['--headless', '--data-dir', data, '--port', '0'],
    { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, KELVANELIVE_NO_BONJOUR: '1', KELVANELIVE_NO_KEYCHAIN: '1' } });
  const port = new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const m = /Server gestartet auf Port (\d+)/.exec(line);
      if (m) resolve(Number(m[1]));
    });
    child.on('exit', (code) => reject(new Error('kelvane-live endete mit ' + code)));
    setTimeout(() => reject(new Error('kelvane-live: kein Server nach 30 s')), 30000);
  });
  return { child, port };
}
