// The MCP endpoint with a client nobody here wrote: the official TypeScript SDK's client over
// its Streamable HTTP transport, against the real server on the mock session. It connects with
// the admin token, lists the 28 tools, reads the status and the transcript, sets a glossary
// entry and reads it back, undoes it and pauses the session; the glossary change shows in the
// change history with the source "mcp" (and after the undo among the steps to redo). Two
// languages switched off back to back are two steps, of which one undo takes back one; a
// running order without entries is refused and the order stays; the transcript is read page
// by page from the start of the service.
//
// Usage: node tests/e2e/mcp-client.mjs BUILD_FOLDER (as for visitor-page.mjs).

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { ScriptedServer } from './scripted-server.mjs';

const build = path.resolve(process.argv[2] || 'build/test');
const token = 'Alles-Token-7';
const started = Date.now();
const folder = mkdtempSync(path.join(tmpdir(), 'kelvane-mcp-'));
mkdirSync(path.join(folder, 'hls'));
const server = new ScriptedServer(build, path.join(folder, 'hls'), ['--mock-admin-token', token]);
let failure = null;
let client;

const text = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
};
const json = (result) => {
  assert.equal(result.isError, false, text(result));
  return JSON.parse(text(result));
};

try {
  const port = await server.started();
  const url = new URL('http://127.0.0.1:' + port + '/mcp');

  // Without the token the transport gets nowhere.
  const refused = new Client({ name: 'kelvane-e2e', version: '1.0.0' });
  await assert.rejects(refused.connect(new StreamableHTTPClientTransport(url)));

  client = new Client({ name: 'kelvane-e2e', version: '1.0.0' });
  const transport = new StreamableHTTPClientTransport(url, {
    requestInit: { headers: { Authorization: 'Bearer ' + token } },
  });
  await client.connect(transport);
  assert.equal(client.getServerVersion().name, 'kelvane-live');

  const { tools } = await client.listTools();
  assert.equal(tools.length, 28);
  assert.equal(tools[0].name, 'status');
  assert.equal(tools[27].name, 'sitzung_steuern');
  assert.equal(tools[27].annotations.destructiveHint, true);

  const status = json(await client.callTool({ name: 'status', arguments: {} }));
  assert.equal(typeof status, 'object');

  const transcript = text(await client.callTool({ name: 'transkript', arguments: {} }));
  assert.match(transcript, /^Sitzung aktuell · \d+ Sätze · gezeigt \d+/);

  const set = json(await client.callTool({
    name: 'glossar_eintrag_setzen',
    arguments: { term: 'Erntedank', translations: { en: 'harvest festival' } },
  }));
  assert.equal(set.created, true);
  const read = json(await client.callTool({ name: 'glossar_lesen', arguments: { query: 'erntedank' } }));
  assert.equal(read.count, 1);
  assert.equal(read.entries[0].term, 'Erntedank');

  let history = json(await client.callTool({ name: 'verlauf', arguments: {} }));
  assert.equal(history.eintraege[0].bereich, 'glossar');
  assert.equal(history.eintraege[0].quelle, 'mcp');

  const undone = json(await client.callTool({ name: 'rueckgaengig', arguments: {} }));
  assert.equal(undone.ok, true);
  assert.equal(undone.bereich, 'glossar');
  const after = json(await client.callTool({ name: 'glossar_lesen', arguments: { query: 'erntedank' } }));
  assert.equal(after.count, 0);
  history = json(await client.callTool({ name: 'verlauf', arguments: { werte: false } }));
  assert.equal(history.wiederholbar[0].quelle, 'mcp');
  assert.equal('alt' in history.wiederholbar[0], false);

  const offered = async (code) => {
    const answer = json(await client.callTool({ name: 'sprachen', arguments: {} }));
    const rows = Array.isArray(answer) ? answer : answer.languages;
    return rows.find((row) => row.code === code).offered;
  };
  assert.equal(await offered('es'), true);
  assert.equal(await offered('pl'), true);
  json(await client.callTool({ name: 'sprache_anbieten', arguments: { code: 'es', offered: false } }));
  json(await client.callTool({ name: 'sprache_anbieten', arguments: { code: 'pl', offered: false } }));
  history = json(await client.callTool({ name: 'verlauf', arguments: { werte: false } }));
  assert.deepEqual(history.eintraege.slice(0, 2).map((e) => e.was), ['Sprache ‚Polski‘', 'Sprache ‚Español‘']);
  const back = json(await client.callTool({ name: 'rueckgaengig', arguments: {} }));
  assert.equal(back.ok, true);
  assert.equal(await offered('pl'), true);
  assert.equal(await offered('es'), false);

  const order = json(await client.callTool({
    name: 'ablauf_setzen',
    arguments: { titel: 'Sonntag', eintraege: [{ id: 'l1', art: 'vers', stelle: 'Lukas 15,11–32' }] },
  }));
  assert.equal(order.eintraege.length, 1);
  for (const args of [{}, { titel: 'Abendgottesdienst' }]) {
    const refusedOrder = await client.callTool({ name: 'ablauf_setzen', arguments: args });
    assert.equal(refusedOrder.isError, true);
    assert.equal(text(refusedOrder), 'eintraege muss eine Liste sein');
  }
  const kept = json(await client.callTool({ name: 'ablauf_lesen', arguments: {} }));
  assert.equal(kept.eintraege.length, 1);
  assert.equal(kept.titel, 'Sonntag');

  const paused = json(await client.callTool({ name: 'sitzung_steuern', arguments: { action: 'start' } }));
  assert.equal(typeof paused, 'object');
  // The mock session commits a sentence every 0.1 s; a few pages' worth, then it pauses.
  const waitUntil = Date.now() + 10000;
  while (json(await client.callTool({ name: 'status', arguments: {} })).seq < 7 && Date.now() < waitUntil)
    await new Promise((resolve) => setTimeout(resolve, 100));
  json(await client.callTool({ name: 'sitzung_steuern', arguments: { action: 'pause' } }));
  // "weiter mit since=N" from since 0 reads every sentence once, from the first on.
  const seen = [];
  let since = 0;
  for (let page = 0; page < 100; page++) {
    const lines = text(await client.callTool({ name: 'transkript', arguments: { since, limit: 3 } }));
    for (const match of lines.matchAll(/\n#(\d+) /g)) seen.push(Number(match[1]));
    const next = lines.match(/\(weiter mit since=(\d+)\)$/);
    if (!next) break;
    since = Number(next[1]);
  }
  assert.ok(seen.length >= 7, seen.join(','));
  assert.deepEqual(seen, seen.map((_, i) => i + 1));
  const wrong = await client.callTool({ name: 'sitzung_steuern', arguments: { action: 'Stop' } });
  assert.equal(wrong.isError, true);
  assert.equal(text(wrong), 'Aktion muss start, stop, pause oder resume sein');

  await client.close();
  client = null;
} catch (error) {
  failure = error;
}
if (client) await client.close().catch(() => {});
try {
  await server.close();
} catch (error) {
  failure = failure || error;
}
rmSync(folder, { recursive: true, force: true });
if (failure) {
  console.error('mcp-client: ' + (failure.stack ? failure.stack : failure));
  process.exit(1);
}
console.log('mcp-client: ok in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
