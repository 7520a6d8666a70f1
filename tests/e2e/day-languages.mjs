// Browser test of the day's languages on the admin page: headless Debian chromium, driven by
// playwright-core, against the real server with a scripted session (kelvane_scripted_server).
// The settings' list of languages is a table, one row a language with its name, code and a
// check box for whether it is offered; the technician offers English, French and Ukrainian
// alone without typing JSON, and what reaches the server is the whole list, every record as it
// was but for `offered`.
//
// Usage: node tests/e2e/day-languages.mjs BUILD_FOLDER (as for visitor-page.mjs).

import path from 'node:path';
import assert from 'node:assert/strict';
import { runBrowserTest, shoot, wait } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');
const password = 'Sakristei-7';
const setup = { build, serverArgs: ['--admin-password', password] };

runBrowserTest('day languages', setup, async ({ server, browser, base }) => {
  await server.send({ cmd: 'status', live: false, scene: 'predigt', source: 'de', languages: [] });
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  await page.goto(base + '/admin/');
  await page.fill('#password', password);
  await page.click('#login-form button[type=submit]');
  await page.waitForSelector('#app:not([hidden])', { timeout: wait });
  await page.click('#tabs button[data-tab="settings"]');

  const box = page.locator('#settings-form fieldset', { has: page.locator('legend', { hasText: /^Sprachen$/ }) });
  await box.locator('tbody tr').first().waitFor({ timeout: wait });
  // No JSON text for the list: rows with a name, the code and a check box.
  assert.equal(await box.locator('textarea').count(), 0);
  const heads = await box.locator('thead th').allTextContents();
  assert.deepEqual(heads.slice(0, 3), ['Name', 'Englisch', 'Code']);
  assert.ok(heads.includes('angeboten'));
  const codes = await box.locator('tbody tr td code').allTextContents();
  assert.ok(codes.includes('en') && codes.includes('fr') && codes.includes('uk') && codes.includes('de'), codes.join(' '));
  const offeredColumn = heads.indexOf('angeboten');
  const row = (code) => box.locator('tbody tr', { has: page.locator('code', { hasText: new RegExp('^' + code + '$') }) });
  const offered = (code) => row(code).locator('td').nth(offeredColumn).locator('input[type=checkbox]');

  // The day: German subtitles, English, French and Ukrainian; nothing else.
  const wanted = new Set(['de', 'en', 'fr', 'uk']);
  for (const code of codes) {
    if (wanted.has(code)) await offered(code).check();
    else await offered(code).uncheck();
  }
  await shoot(page, 'admin-day-languages');
  await page.click('#settings-save');
  await page.waitForFunction(() => document.getElementById('settings-message').textContent === 'Gespeichert',
    null, { timeout: wait });

  const calls = await server.send({ cmd: 'calls' });
  assert.equal(calls.settings.length, 1);
  const sent = calls.settings[0];
  assert.deepEqual(Object.keys(sent), ['languages'], 'only the list changed');
  assert.deepEqual(sent.languages.map((l) => l.code), codes, 'every language kept, in order');
  assert.deepEqual(sent.languages.filter((l) => l.offered).map((l) => l.code).sort(), [...wanted].sort());
  for (const l of sent.languages) {
    assert.equal(typeof l.nativeName, 'string');
    assert.equal(typeof l.englishName, 'string');
    assert.equal(typeof l.rtl, 'boolean');
  }

  // The form shows the list as stored, and a name typed with a stray quote stays a name.
  await row('fr').locator('input').first().fill('Français "du jour');
  await page.click('#settings-save');
  await page.waitForFunction(() => document.getElementById('settings-message').textContent === 'Gespeichert',
    null, { timeout: wait });
  const again = (await server.send({ cmd: 'calls' })).settings[1];
  assert.equal(again.languages.find((l) => l.code === 'fr').nativeName, 'Français "du jour');
  assert.equal(again.languages.length, codes.length);
  assert.ok(await offered('uk').isChecked());
  assert.ok(!(await offered('ru').isChecked()));
  assert.deepEqual(pageErrors, []);
});
