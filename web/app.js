// The visitor page: pick a language, read the sermon live, optionally listen.
// Every text from the server goes into the page as text, never as HTML.

import { AudioPlayer } from './modules/audio.js';
import { $ } from './modules/dom.js';
import { loadLanguages, showChooser } from './modules/languages.js';
import { showLive, showPause, showScene, showUntranslated } from './modules/notices.js';
import { SentenceList } from './modules/sentences.js';

const state = {
  lang: null, rtl: false, build: null, boot: null, live: false,
  socket: null, backoff: 1000, lastMessage: 0, source: 'de'
};
try { state.lang = localStorage.getItem('kelvane.lang'); } catch { /* private mode */ }

const sentences = new SentenceList();
const audio = new AudioPlayer(() => '/audio/' + encodeURIComponent(state.lang) + '/stream.m3u8');

const chooseLanguage = () => loadLanguages((rows) => showChooser(rows, choose));

function choose(row) {
  state.lang = row.code;
  state.rtl = row.rtl;
  try { localStorage.setItem('kelvane.lang', row.code); localStorage.setItem('kelvane.rtl', row.rtl ? '1' : '0'); } catch { /* ignore */ }
  sentences.clear();
  sentences.lastSeq = 0;
  showUntranslated(false, state.source);
  $('chooser').hidden = true;
  $('reader').hidden = false;
  $('sentences').dir = row.rtl ? 'rtl' : 'ltr';
  $('partial').dir = row.rtl ? 'rtl' : 'ltr';
  $('change').textContent = (row.name || row.code) + ' ▾';
  audio.stop();
  connect();
}

function onMessage(m) {
  state.lastMessage = Date.now();
  switch (m.type) {
    case 'hello':
      if (state.build && m.build && state.build !== m.build) { location.reload(); return; }
      state.build = m.build;
      if (m.seq < sentences.lastSeq) { sentences.clear(); sentences.lastSeq = 0; }
      state.boot = m.boot; state.live = m.live; state.source = m.source;
      showLive(state.live); showScene(m.scene); audio.setLive(m.live); audio.setAvailable(m.audio);
      showUntranslated(!!m.untranslated, state.source);
      break;
    case 'backlog': (m.sentences || []).forEach((s) => sentences.show(s)); break;
    case 'sentence': sentences.show(m); break;
    case 'partial': $('partial').textContent = m.text || ''; break;
    case 'provisional': sentences.showProvisional(m); break;
    case 'scene': showScene(m.scene); break;
    case 'status':
      if (m.live !== undefined) { state.live = m.live; showLive(state.live); audio.setLive(m.live); }
      if (m.paused) showPause();
      else if (m.paused === false) showLive(state.live);
      if (m.source) state.source = m.source;
      break;
    case 'audio': audio.setAvailable(m.available); break;
    case 'untranslated': showUntranslated(m.value, state.source); break;
    case 'spoken': sentences.markSpoken(m.seq); break;
    case 'reload': location.reload(); break;
    default: break;
  }
}

function connect() {
  if (state.socket) { state.socket.onclose = null; state.socket.close(); }
  const proto = location.protocol === 'https:' ? 'wss:' : 'ws:';
  const url = proto + '//' + location.host + '/ws?lang=' + encodeURIComponent(state.lang) +
    '&since=' + sentences.lastSeq + '&audio=' + (audio.wanted ? 1 : 0);
  const ws = new WebSocket(url);
  state.socket = ws;
  ws.onopen = () => { state.backoff = 1000; $('connection').classList.add('on'); state.lastMessage = Date.now(); };
  ws.onmessage = (e) => { try { onMessage(JSON.parse(e.data)); } catch { /* a broken message is skipped */ } };
  ws.onclose = (e) => {
    $('connection').classList.remove('on');
    if (e.code === 1003) { state.lang = null; chooseLanguage(); return; }
    setTimeout(connect, state.backoff);
    state.backoff = Math.min(state.backoff * 2, 15000);
  };
}

// Nothing for 45 s (pings come every 15 s): the connection is dead.
setInterval(() => {
  if (state.socket && state.socket.readyState === 1 && Date.now() - state.lastMessage > 45000) state.socket.close();
}, 5000);

$('listen').addEventListener('click', () => audio.toggle());
$('change').addEventListener('click', () => {
  if (state.socket) { state.socket.onclose = null; state.socket.close(); state.socket = null; }
  audio.stop();
  chooseLanguage();
});

if (state.lang) {
  let rtl = false;
  try { rtl = localStorage.getItem('kelvane.rtl') === '1'; } catch { /* ignore */ }
  choose({ code: state.lang, name: state.lang, rtl });
} else {
  chooseLanguage();
}
