// Browser test of the sign-in to the online platform: headless Debian chromium, driven by
// playwright-core, from the sign-in address through the fake platform's sign-in page to the
// application's loopback receiver (kelvane_browser_login), which gets the code; the platform
// accepts the verifier and the browser lands on the finish page. Then the same with
// "Abbrechen": the receiver gets the platform's error and the finish page says it failed.
//
// Usage: node tests/e2e/browser-login.mjs BUILD_FOLDER

import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import assert from 'node:assert/strict';
import { launchBrowser, wait } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');

function startApp() {
  const app = spawn(path.join(build, 'tests', 'kelvane_browser_login'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: app.stdout });
  const queue = [];
  const waiting = [];
  lines.on('line', (line) => {
    const message = JSON.parse(line);
    const next = waiting.shift();
    if (next) next(message); else queue.push(message);
  });
  const exited = new Promise((resolve) => app.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    next: () => queue.length ? Promise.resolve(queue.shift()) : new Promise((resolve) => waiting.push(resolve)),
    async close() {
      app.stdin.end('\n');
      const { code, signal } = await exited;
      if (code !== 0) throw new Error('kelvane_browser_login endete mit ' + (signal || code));
    },
  };
}

async function signIn(browser, button) {
  const app = startApp();
  try {
    const { url } = await app.next();
    const page = await (await browser.newContext()).newPage();
    await page.goto(url);
    assert.equal(await page.textContent('#geraet'), 'Sakristei-Mac+1', 'the device name arrives with its plus sign');
    await page.click(button);
    const result = await app.next();
    await page.waitForSelector('#ergebnis', { timeout: wait });
    const shown = await page.textContent('#ergebnis');
    await page.close();
    return { result, shown, landed: page.url() };
  } finally {
    await app.close();
  }
}

const started = Date.now();
const browser = await launchBrowser();
try {
  const ok = await signIn(browser, '#anmelden');
  assert.deepEqual(ok.result, { rueckruf: 'code', text: '', getauscht: true });
  assert.equal(ok.shown, 'Angemeldet – zurück zur App');
  assert.match(ok.landed, /\/konto\/app-anmelden\/fertig$/);

  const cancelled = await signIn(browser, '#abbrechen');
  assert.deepEqual(cancelled.result, { rueckruf: 'fehler', text: 'abgebrochen', getauscht: false });
  assert.equal(cancelled.shown, 'Anmeldung fehlgeschlagen');
  assert.match(cancelled.landed, /\/konto\/app-anmelden\/fertig\?ergebnis=fehler$/);
} catch (error) {
  console.error('browser login: ' + (error.stack || error));
  await browser.close();
  process.exit(1);
}
await browser.close();
console.log('browser login: ok in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
