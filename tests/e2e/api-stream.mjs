// Browser test of the API's event stream: headless Debian chromium's own EventSource, driven
// by playwright-core, against the real server with a scripted session. A read token in the
// query (EventSource cannot send headers) opens /api/v1/stream; the page receives the hello,
// the backlog of the sentences after `since`, and live sentences with their translations.
// When the server goes away and comes back on the same port, the browser reconnects by
// itself after the stream's retry time and sends the last sentence id, so the new backlog
// starts after it. A page of another origin cannot read the API's answers (no CORS headers)
// but opens the event socket with the token in its address.
//
// Usage: node tests/e2e/api-stream.mjs BUILD_FOLDER (as for visitor-page.mjs).

import http from 'node:http';
import path from 'node:path';
import assert from 'node:assert/strict';
import { runBrowserTest, wait } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');
const token = 'Lesezeichen-5';

const status = {
  cmd: 'status', live: true, scene: 'predigt', source: 'de',
  languages: [{ code: 'en', name: 'English', audio: false, rtl: false }],
};

// Messages the page has received, by type, in order.
const received = (page) => page.evaluate(() => window.messages.map((m) => m.type + ':' + (m.seq ?? '')));
const waitForMessage = (page, type, seq) => page.waitForFunction(([t, s]) =>
  window.messages.some((m) => m.type === t && (s === undefined || m.seq === s)), [type, seq], { timeout: wait });

await runBrowserTest('api-stream', { build, serverArgs: ['--read-token', token] }, async ({ server, browser, base }) => {
  await server.send(status);
  for (let seq = 1; seq <= 3; seq++)
    await server.send({ cmd: 'sentence', seq, text: 'Satz ' + seq, translations: { en: 'Sentence ' + seq } });

  const page = await browser.newPage();
  // Any page of the server's own origin will do; the documentation is one.
  const docs = await page.goto(base + '/api/v1/docs');
  assert.equal(docs.status(), 200);
  const open = (query) => page.evaluate(([t, q]) => {
    if (window.source) window.source.close();
    window.messages = [];
    window.ids = [];
    const source = new EventSource('/api/v1/stream?' + q + 'lang=en&token=' + encodeURIComponent(t));
    for (const type of ['hello', 'backlog', 'sentence', 'translation', 'status', 'ping']) {
      source.addEventListener(type, (e) => {
        const message = JSON.parse(e.data);
        window.messages.push(message);
        if (type === 'sentence') window.ids.push(e.lastEventId);
        if (type === 'backlog') for (const s of message.sentences) window.messages.push({ type: 'backlog-sentence', seq: s.seq, s });
      });
    }
    window.source = source;
  }, [token, query]);
  await open('since=1&');

  await waitForMessage(page, 'hello');
  await waitForMessage(page, 'backlog');
  const hello = await page.evaluate(() => window.messages.find((m) => m.type === 'hello'));
  assert.equal(hello.api, 1);
  assert.deepEqual(hello.langs, ['en']);
  assert.equal(hello.status.live, true);
  assert.equal(hello.status.seq, 3);
  const backlog = await page.evaluate(() => window.messages.filter((m) => m.type === 'backlog-sentence').map((m) => m.s));
  assert.deepEqual(backlog.map((s) => s.seq), [2, 3]);
  assert.equal(backlog[0].translations.en, 'Sentence 2');

  await server.send({ cmd: 'sentence', seq: 4, text: 'Satz 4' });
  await waitForMessage(page, 'sentence', 4);
  await server.send({ cmd: 'translation', seq: 4, language: 'en', text: 'Sentence 4' });
  await waitForMessage(page, 'translation', 4);
  const translation = await page.evaluate(() => window.messages.find((m) => m.type === 'translation'));
  assert.equal(translation.text, 'Sentence 4');
  assert.deepEqual(await page.evaluate(() => window.ids), ['4']);

  // A stream without `since` resumes by Last-Event-ID: the server goes and comes back, and
  // EventSource reconnects by itself with the id of the last sentence it received.
  await open('');
  await waitForMessage(page, 'hello');
  assert.equal(await page.evaluate(() => window.messages.some((m) => m.type === 'backlog')), false);
  await server.send({ cmd: 'sentence', seq: 5, text: 'Satz 5' });
  await waitForMessage(page, 'sentence', 5);
  await server.restart();
  await server.send(status);
  await server.send({ cmd: 'sentence', seq: 6, text: 'Satz 6' });
  await page.waitForFunction(() => window.messages.filter((m) => m.type === 'hello').length === 2, null, { timeout: wait });
  await page.waitForFunction(() => window.messages.some((m) => m.type === 'backlog'), null, { timeout: wait });
  const after = await page.evaluate(() => {
    const at = window.messages.map((m) => m.type).lastIndexOf('backlog');
    return window.messages[at].sentences.map((s) => s.seq);
  });
  assert.deepEqual(after, [6]);
  console.log('api-stream: ' + (await received(page)).join(' '));
  await page.evaluate(() => window.source.close());

  // An overlay served by another web server in the same network (another port is another
  // origin): the API sends no CORS headers, so the browser keeps every fetch answer from it,
  // but the event socket with the token in its address brings the same messages.
  const elsewhere = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end('<title>Overlay</title>');
  });
  await new Promise((resolve) => elsewhere.listen(0, '127.0.0.1', resolve));
  const overlay = await browser.newPage();
  await overlay.goto('http://127.0.0.1:' + elsewhere.address().port + '/');
  const fetched = await overlay.evaluate(async (u) => {
    try {
      await fetch(u);
      return 'gelesen';
    } catch (e) {
      return 'verweigert';
    }
  }, base + '/api/v1/docs');
  assert.equal(fetched, 'verweigert');
  const socket = (u) => overlay.evaluate((address) => new Promise((resolve) => {
    const ws = new WebSocket(address);
    ws.onmessage = (e) => {
      const m = JSON.parse(e.data);
      if (m.type === 'hello') {
        ws.close();
        resolve('hello ' + m.langs.join(','));
      }
    };
    ws.onerror = () => resolve('abgelehnt');
    setTimeout(() => resolve('still'), 5000);
  }), u);
  const wsBase = base.replace(/^http/, 'ws') + '/api/v1/ws?lang=en';
  assert.equal(await socket(wsBase + '&token=' + encodeURIComponent(token)), 'hello en');
  assert.equal(await socket(wsBase), 'abgelehnt');
  await overlay.close();
  elsewhere.close();
});
