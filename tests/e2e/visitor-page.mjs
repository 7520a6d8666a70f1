// Browser test of the visitor page: headless Debian chromium, driven by playwright-core,
// against the real server with a scripted session (kelvane_scripted_server).
//
// Usage: node tests/e2e/visitor-page.mjs BUILD_FOLDER
// BUILD_FOLDER holds tests/kelvane_scripted_server and web/ (the served folder with the
// bundled HLS player). The browser is `chromium` on PATH, or KELVANE_CHROMIUM.

import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';
import { runBrowserTest, shoot, wait } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');

// A short HLS stream of the kind the language lanes write: fMP4 AAC, init.mp4 and seg<n>.m4s.
function writeStream(folder) {
  mkdirSync(folder, { recursive: true });
  execFileSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=6',
    '-c:a', 'aac', '-b:a', '64k', '-f', 'hls', '-hls_time', '2', '-hls_list_size', '0',
    '-hls_segment_type', 'fmp4', '-hls_fmp4_init_filename', 'init.mp4',
    '-hls_segment_filename', path.join(folder, 'seg%d.m4s'), path.join(folder, 'stream.m3u8')]);
}

const texts = (page) => page.$$eval('#sentences li', (items) => items.map((li) => ({
  seq: Number(li.dataset.seq), text: li.textContent, cls: li.className })));

async function sentenceIs(page, seq, text, cls) {
  await page.waitForFunction(([s, t, c]) => {
    const li = document.querySelector('#sentences li[data-seq="' + s + '"]');
    return li && li.textContent === t && (c === undefined || li.className === c);
  }, [seq, text, cls], { timeout: wait });
}

const setup = { build, prepare: (hls) => writeStream(path.join(hls, 'en')) };

// A fresh German service: every default language is offered, only English runs.
const offered = [
  ['en', 'English', true], ['fa', 'فارسی', false, true], ['uk', 'Українська', false], ['ru', 'Русский', false],
  ['ar', 'العربية', false, true], ['tr', 'Türkçe', false], ['es', 'Español', false], ['fr', 'Français', false],
  ['pl', 'Polski', false], ['te', 'తెలుగు', false], ['de', 'Deutsch · Untertitel', false],
].map(([code, name, active, rtl]) => ({ code, name, active, rtl: !!rtl, audio: false }));

async function until(check, what) {
  const deadline = Date.now() + wait;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error('nicht erreicht: ' + what);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

runBrowserTest('visitor page', setup, async ({ server, browser, port, base }) => {
  await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: offered });
  await server.send({ cmd: 'sentence', seq: 1, text: 'Guten Morgen', translations: { en: 'Good morning' } });

  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const english = await context.newPage();
  const requests = [];
  english.on('request', (r) => requests.push(new URL(r.url()).pathname));

  // The chooser offers the sermon language and every listed one, running or not, right-to-left
  // ones so.
  await english.goto(base + '/');
  await english.waitForSelector('#languages button', { timeout: wait });
  const buttons = await english.$$eval('#languages button', (all) => all.map((b) => b.firstChild.textContent));
  assert.deepEqual(buttons, ['Deutsch', ...offered.filter((l) => l.code !== 'de').map((l) => l.name)]);
  const arabic = english.locator('#languages button', { hasText: 'العربية' });
  assert.equal(await arabic.getAttribute('dir'), 'rtl');
  await english.locator('#languages button', { hasText: 'English' }).click();

  // Hello and backlog: the translation already made arrives with the backlog.
  await sentenceIs(english, 1, 'Good morning');

  // A reader of the sermon language, on another phone, sees the partial line.
  const german = await (await browser.newContext()).newPage();
  await german.goto(base + '/');
  await german.locator('#languages button', { hasText: 'Deutsch' }).click();
  await sentenceIs(german, 1, 'Guten Morgen');
  await server.send({ cmd: 'partial', text: 'Wir hören jetzt', source: 'de' });
  await german.waitForFunction(() => document.getElementById('partial').textContent === 'Wir hören jetzt',
    null, { timeout: wait });

  // A phone choosing a language that does not run yet is its first reader, which starts its
  // text in the session.
  const ukrainian = await (await browser.newContext()).newPage();
  await ukrainian.goto(base + '/');
  await ukrainian.locator('#languages button', { hasText: 'Українська' }).click();
  await until(async () => (await server.send({ cmd: 'readers' })).readers.uk === 1, 'ein Leser für uk');

  // Live sentences: the source text for German readers, the translation for the others.
  await server.send({ cmd: 'sentence', seq: 2, text: 'Wir hören jetzt zu.' });
  await server.send({ cmd: 'translation', seq: 2, language: 'en', text: 'We listen now.' });
  await server.send({ cmd: 'translation', seq: 2, language: 'uk', text: 'Тепер ми слухаємо.' });
  await sentenceIs(german, 2, 'Wir hören jetzt zu.');
  await sentenceIs(english, 2, 'We listen now.');
  await sentenceIs(ukrainian, 2, 'Тепер ми слухаємо.');
  assert.equal(await ukrainian.$('#sentences li[data-seq="1"]'), null, 'no text before the language ran');

  // Without a translator the Ukrainian reader gets the German text, and is told so once, above
  // the lines, in both languages; the English reader is told nothing; the notice goes when
  // translations come.
  const untranslatedShown = (page) => page.$eval('#untranslated', (n) => !n.hidden && n.textContent);
  const withUkrainian = (translated) => offered.map((l) => (l.code === 'uk' ? { ...l, active: true, translated } : l));
  await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: withUkrainian(false) });
  await server.send({ cmd: 'translation', seq: 2, language: 'uk', text: '[uk] Wir hören jetzt zu.', test: true });
  await ukrainian.waitForSelector('#untranslated:not([hidden])', { timeout: wait });
  assert.equal(await untranslatedShown(ukrainian), 'Diese Sprache wird gerade nicht übersetzt – Sie lesen den ' +
    'deutschen Text. · This language is not being translated right now – you are reading the German text.');
  assert.equal(await ukrainian.$$eval('#untranslated', (all) => all.length), 1);
  assert.ok(await ukrainian.$eval('#untranslated', (n) =>
    n.compareDocumentPosition(document.getElementById('sentences')) & Node.DOCUMENT_POSITION_FOLLOWING));
  assert.equal(await untranslatedShown(english), false);
  await shoot(ukrainian, 'visitor-untranslated-phone');
  // A phone that comes now hears it with its hello.
  const second = await (await browser.newContext({ viewport: { width: 390, height: 844 } })).newPage();
  await second.goto(base + '/');
  await second.locator('#languages button', { hasText: 'Українська' }).click();
  await second.waitForSelector('#untranslated:not([hidden])', { timeout: wait });
  await shoot(second, 'visitor-untranslated-390');
  await second.close();
  await server.send({ cmd: 'status', live: true, scene: 'predigt', source: 'de', languages: withUkrainian(true) });
  await server.send({ cmd: 'translation', seq: 2, language: 'uk', text: 'Тепер ми слухаємо.' });
  await ukrainian.waitForSelector('#untranslated[hidden]', { state: 'attached', timeout: wait });

  // A provisional text, greyed, replaced by the final one.
  await server.send({ cmd: 'provisional', seq: 3, language: 'en', text: 'And then' });
  await sentenceIs(english, 3, 'And then', 'provisional');
  await server.send({ cmd: 'sentence', seq: 3, text: 'Und dann kam er.' });
  await server.send({ cmd: 'translation', seq: 3, language: 'en', text: 'And then he came.' });
  await sentenceIs(english, 3, 'And then he came.', '');

  // A failed translation shows the placeholder to the English reader only.
  await server.send({ cmd: 'sentence', seq: 4, text: 'Ein schwieriger Satz.' });
  await server.send({ cmd: 'failed', seq: 4 });
  await sentenceIs(english, 4, '(Übersetzung nicht verfügbar / translation unavailable)', 'failed');
  await sentenceIs(german, 4, 'Ein schwieriger Satz.');

  // Server texts go in as text, never as markup.
  await server.send({ cmd: 'sentence', seq: 5, text: 'Fünf', translations: {} });
  await server.send({ cmd: 'translation', seq: 5, language: 'en', text: '<b id="injected">five</b>' });
  await sentenceIs(english, 5, '<b id="injected">five</b>');
  assert.equal(await english.$('#injected'), null);

  // The reload message loads the page anew; it comes back in its language.
  const reloaded = english.waitForEvent('load', { timeout: wait });
  const answer = await server.send({ cmd: 'reload' });
  assert.equal(answer.visitors, 3);
  await reloaded;
  await sentenceIs(english, 2, 'We listen now.');

  // A restarted server: the page reconnects by itself and goes on.
  const again = await server.restart();
  assert.equal(again, port);
  await server.send({ cmd: 'sentence', seq: 6, text: 'Nach dem Neustart.' });
  await server.send({ cmd: 'translation', seq: 6, language: 'en', text: 'After the restart.' });
  await sentenceIs(english, 6, 'After the restart.');
  const shown = await texts(english);
  assert.deepEqual(shown.map((s) => s.seq), [...new Set(shown.map((s) => s.seq))].sort((a, b) => a - b),
    'every sentence once, in order');

  // With audio: the listen button appears and the player fetches the playlist and segments.
  await server.send({ cmd: 'audio', language: 'en', available: true });
  await english.waitForSelector('#listen:not([hidden])', { timeout: wait });
  await english.click('#listen');
  const fetched = (name) => requests.some((p) => p === '/audio/en/' + name);
  const deadline = Date.now() + wait;
  while (!(fetched('stream.m3u8') && requests.some((p) => /^\/audio\/en\/seg\d+\.m4s$/.test(p)))) {
    if (Date.now() > deadline) throw new Error('Wiedergabe holte nicht Playlist und Segmente: ' + requests.join(' '));
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const heartbeats = await server.send({ cmd: 'heartbeats' });
  assert.ok(heartbeats.count >= 1, 'each playlist fetch is a listener heartbeat');

  // The service ends and starts again: at the end its lanes go and the player is emptied; once
  // audio is there again, the listener who never switched it off hears it again by itself.
  const sounding = () => english.waitForFunction(() => {
    const player = document.getElementById('player');
    return player.readyState >= 2 && !player.paused && player.currentTime > 0;
  }, null, { timeout: wait });
  await sounding();
  await shoot(english, 'visitor-listening-1280');
  await server.send({ cmd: 'audio', language: 'en', available: false });
  await server.send({ cmd: 'live', value: false });
  await english.waitForFunction(() => document.getElementById('player').readyState === 0 &&
    document.getElementById('listen').hidden, null, { timeout: wait });
  const beforeStart = requests.length;
  await server.send({ cmd: 'live', value: true });
  await server.send({ cmd: 'audio', language: 'en', available: true });
  await sounding();
  assert.ok(requests.slice(beforeStart).includes('/audio/en/stream.m3u8'), 'the playlist fetched anew');
  assert.ok(await english.$eval('#listen', (b) => !b.hidden && b.classList.contains('playing')));
  // Switched off by the listener, it stays off through the next start.
  await english.click('#listen');
  await server.send({ cmd: 'audio', language: 'en', available: false });
  await server.send({ cmd: 'live', value: false });
  await server.send({ cmd: 'live', value: true });
  await server.send({ cmd: 'audio', language: 'en', available: true });
  await english.waitForSelector('#listen:not([hidden]):not(.playing)', { timeout: wait });
  assert.equal(await english.$eval('#player', (a) => a.readyState), 0);
});
