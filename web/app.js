// The visitor page: pick a language, read the sermon live, optionally listen.
// Every text from the server goes into the page as text, never as HTML.
(function () {
  'use strict';

  var SCENES = {
    predigt: ['Predigt', 'Sermon', true], gebet: ['Gebet', 'Prayer', true],
    ansage: ['Ansage', 'Announcement', true], lesung: ['Lesung', 'Reading', true],
    lied: ['Lied', 'Song', false], fuerbitten: ['Fürbitten', 'Intercessions', false],
    pause: ['Pause', 'Break', false]
  };
  var NAMES = { de: ['Deutsch', 'German'], en: ['English', 'English'] };

  var $ = function (id) { return document.getElementById(id); };
  var state = {
    lang: null, rtl: false, lastSeq: 0, build: null, boot: null, live: false, audio: false,
    socket: null, backoff: 1000, lastMessage: 0, items: {}, playing: false, hls: null, source: 'de'
  };
  try { state.lang = localStorage.getItem('kelvane.lang'); } catch (e) { /* private mode */ }

  function el(tag, cls, text) {
    var node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function bilingual(de, en) { return de + ' · ' + en; }

  function showChooser(rows) {
    var list = $('languages');
    list.textContent = '';
    rows.forEach(function (row) {
      var li = el('li');
      var b = el('button');
      b.type = 'button';
      b.dir = row.rtl ? 'rtl' : 'ltr';
      b.appendChild(document.createTextNode(row.name || row.code));
      if (row.english && row.english !== row.name) b.appendChild(el('small', '', row.english));
      b.addEventListener('click', function () { choose(row); });
      li.appendChild(b);
      list.appendChild(li);
    });
    $('chooser').hidden = false;
    $('reader').hidden = true;
  }

  function loadLanguages(then) {
    fetch('/api/session', { cache: 'no-store' }).then(function (r) { return r.json(); }).then(function (s) {
      var rows = [];
      var source = s.source || 'de';
      var names = NAMES[source] || [source, source];
      rows.push({ code: source, name: names[0], english: names[1], rtl: false });
      // Every offered language, running or not: the first reader of one starts its text.
      (s.languages || []).forEach(function (l) {
        if (l.code !== source) rows.push({ code: l.code, name: l.name, rtl: !!l.rtl });
      });
      then(rows);
    }).catch(function () { setTimeout(function () { loadLanguages(then); }, 3000); });
  }

  function choose(row) {
    state.lang = row.code;
    state.rtl = row.rtl;
    try { localStorage.setItem('kelvane.lang', row.code); localStorage.setItem('kelvane.rtl', row.rtl ? '1' : '0'); } catch (e) { /* ignore */ }
    clearSentences();
    state.lastSeq = 0;
    $('chooser').hidden = true;
    $('reader').hidden = false;
    $('sentences').dir = row.rtl ? 'rtl' : 'ltr';
    $('partial').dir = row.rtl ? 'rtl' : 'ltr';
    $('change').textContent = (row.name || row.code) + ' ▾';
    stopAudio();
    connect();
  }

  function clearSentences() { $('sentences').textContent = ''; state.items = {}; $('partial').textContent = ''; }

  function setNotice(text) { var n = $('notice'); n.textContent = text || ''; n.hidden = !text; }

  function showLive() {
    setNotice(state.live ? '' : bilingual('Der Gottesdienst hat noch nicht begonnen', 'The service has not started yet'));
  }

  function showScene(id) {
    var s = SCENES[id];
    if (!s) { $('scene').textContent = ''; return; }
    $('scene').textContent = s[2] ? bilingual(s[0], s[1]) : bilingual(s[0] + ' – keine Übersetzung', s[1] + ' – no translation');
  }

  function item(seq) {
    var li = state.items[seq];
    if (!li) {
      li = el('li');
      li.dataset.seq = seq;
      var list = $('sentences');
      // Keep the numbering order even when a translation arrives late.
      var after = null;
      for (var i = list.children.length - 1; i >= 0; i--) {
        if (Number(list.children[i].dataset.seq) < seq) { after = list.children[i]; break; }
      }
      if (after) after.after(li); else list.prepend(li);
      state.items[seq] = li;
      while (list.children.length > 300) { delete state.items[list.firstChild.dataset.seq]; list.removeChild(list.firstChild); }
    }
    return li;
  }

  function showSentence(m) {
    var li = item(m.seq);
    if (m.failed) {
      li.className = 'failed';
      li.textContent = '(Übersetzung nicht verfügbar / translation unavailable)';
    } else {
      li.className = '';
      li.textContent = m.text;
    }
    if (m.seq > state.lastSeq) state.lastSeq = m.seq;
    if (m.a !== undefined) li.dataset.at = m.a;
    li.scrollIntoView({ block: 'nearest' });
  }

  function onMessage(m) {
    state.lastMessage = Date.now();
    switch (m.type) {
      case 'hello':
        if (state.build && m.build && state.build !== m.build) { location.reload(); return; }
        state.build = m.build;
        if (m.seq < state.lastSeq) { clearSentences(); state.lastSeq = 0; }
        state.boot = m.boot; state.live = m.live; state.source = m.source;
        showLive(); showScene(m.scene); setAudio(m.audio);
        break;
      case 'backlog': (m.sentences || []).forEach(showSentence); break;
      case 'sentence': showSentence(m); break;
      case 'partial': $('partial').textContent = m.text || ''; break;
      case 'provisional': {
        var li = item(m.seq);
        if (li.className === 'provisional' || !li.textContent) { li.className = 'provisional'; li.textContent = m.text; }
        break;
      }
      case 'scene': showScene(m.scene); break;
      case 'status':
        if (m.live !== undefined) { state.live = m.live; showLive(); }
        if (m.paused) setNotice(bilingual('Kurze Pause', 'Short break'));
        else if (m.paused === false) showLive();
        if (m.source) state.source = m.source;
        break;
      case 'audio': setAudio(m.available); break;
      case 'spoken': {
        var s = state.items[m.seq];
        if (s) s.classList.add('spoken');
        break;
      }
      case 'reload': location.reload(); break;
      default: break;
    }
  }

  function connect() {
    if (state.socket) { state.socket.onclose = null; state.socket.close(); }
    var proto = location.protocol === 'https:' ? 'wss:' : 'ws:';
    var url = proto + '//' + location.host + '/ws?lang=' + encodeURIComponent(state.lang) +
      '&since=' + state.lastSeq + '&audio=' + (state.playing ? 1 : 0);
    var ws = new WebSocket(url);
    state.socket = ws;
    ws.onopen = function () { state.backoff = 1000; $('connection').classList.add('on'); state.lastMessage = Date.now(); };
    ws.onmessage = function (e) { try { onMessage(JSON.parse(e.data)); } catch (err) { /* a broken message is skipped */ } };
    ws.onclose = function (e) {
      $('connection').classList.remove('on');
      if (e.code === 1003) { state.lang = null; loadLanguages(showChooser); return; }
      setTimeout(connect, state.backoff);
      state.backoff = Math.min(state.backoff * 2, 15000);
    };
  }

  // Nothing for 45 s (pings come every 15 s): the connection is dead.
  setInterval(function () {
    if (state.socket && state.socket.readyState === 1 && Date.now() - state.lastMessage > 45000) state.socket.close();
  }, 5000);

  function setAudio(available) {
    state.audio = !!available;
    $('listen').hidden = !state.audio;
    if (!state.audio) stopAudio();
  }

  function playlist() { return '/audio/' + encodeURIComponent(state.lang) + '/stream.m3u8'; }

  function startAudio() {
    var player = $('player');
    state.playing = true;
    $('listen').classList.add('playing');
    if (window.Hls && window.Hls.isSupported()) {
      state.hls = new window.Hls({ liveSyncDurationCount: 2 });
      state.hls.on(window.Hls.Events.ERROR, function (ev, data) {
        if (data && data.fatal && state.playing) { stopAudio(); setTimeout(startAudio, 3000); }
      });
      state.hls.loadSource(playlist());
      state.hls.attachMedia(player);
    } else {
      player.src = playlist();
      player.onerror = function () { if (state.playing) { stopAudio(); setTimeout(startAudio, 3000); } };
    }
    var p = player.play();
    if (p && p.catch) p.catch(function () { /* needs a tap on some phones */ });
  }

  function stopAudio() {
    var player = $('player');
    state.playing = false;
    $('listen').classList.remove('playing');
    if (state.hls) { state.hls.destroy(); state.hls = null; }
    player.pause();
    player.removeAttribute('src');
  }

  $('listen').addEventListener('click', function () { if (state.playing) stopAudio(); else startAudio(); });
  $('change').addEventListener('click', function () {
    if (state.socket) { state.socket.onclose = null; state.socket.close(); state.socket = null; }
    stopAudio();
    loadLanguages(showChooser);
  });

  if (state.lang) {
    var rtl = false;
    try { rtl = localStorage.getItem('kelvane.rtl') === '1'; } catch (e) { /* ignore */ }
    choose({ code: state.lang, name: state.lang, rtl: rtl });
  } else {
    loadLanguages(showChooser);
  }
})();
