// The live section: session state, the control actions and what the event socket streams
// (transcript, translations, meters, log).

import { $, api, clear, el, formatDuration, formatTime, say } from './api.js';

export const SCENES = [
  ['predigt', 'Predigt'], ['gebet', 'Gebet'], ['ansage', 'Ansage'], ['lesung', 'Lesung'],
  ['lied', 'Lied'], ['fuerbitten', 'Fürbitten'], ['pause', 'Pause']
];
const SOURCES = [['de', 'Deutsch'], ['en', 'Englisch'], ['auto', 'Automatisch']];
const RESOURCES = { green: 'Reserven gut', yellow: 'Reserven knapp', red: 'Reserven erschöpft' };
// Whether the on-device translator can take the language.
const ON_DEVICE = { installed: 'bereit', downloadable: 'Modell laden', unsupported: 'nicht möglich' };
// The on-device translator's name in the status, as the program's peers read it.
const ON_DEVICE_TRANSLATOR = 'Apple (offline)';
const LOG_LIMIT = 200;
const SENTENCE_LIMIT = 40;

export class LiveView {
  constructor() {
    this.status = null;
    this.sentences = new Map();
    this.uptimeBase = null;
    this.build();
    setInterval(() => this.tickUptime(), 1000);
  }

  build() {
    // One button per choice; the control body and the button's data key share the name.
    const choices = (container, items, name) => {
      for (const [value, title] of items) {
        const b = el('button', '', title);
        b.type = 'button';
        b.dataset[name] = value;
        b.addEventListener('click', () => this.control(name, { [name]: value }));
        container.appendChild(b);
      }
    };
    choices($('scenes'), SCENES, 'scene');
    choices($('sources'), SOURCES, 'source');
    $('btn-start').addEventListener('click', () => this.control('start'));
    $('btn-pause').addEventListener('click', () => this.control('pause'));
    $('btn-resume').addEventListener('click', () => this.control('resume'));
    $('btn-stop').addEventListener('click', () => {
      if (confirm('Gottesdienst wirklich beenden?')) this.control('stop');
    });
    $('recording').addEventListener('change', (e) => this.control('recording', { on: e.target.checked }));
    $('btn-hints').addEventListener('click', () => this.control('hints', { text: $('hints').value }));
  }

  async control(action, body) {
    say($('control-error'), '');
    try {
      const status = await api('POST', '/api/control/' + action, body === undefined ? {} : body);
      if (status) this.showStatus(status, true);
    } catch (e) {
      say($('control-error'), e.message, false);
    }
  }

  async load() {
    const status = await api('GET', '/api/status');
    this.showStatus(status, true);
    clear($('log'));
    for (const line of status.log || []) this.addLog(line);
  }

  // `withHints`: the hints field is replaced only by a reply or the first load, so a status
  // snapshot does not overwrite what the technician is typing.
  showStatus(s, withHints) {
    this.status = s;
    const state = $('live-state');
    let text = 'Nicht gestartet';
    let cls = 'off';
    // A service that recognises nothing is no healthy "Live".
    const problem = s.recognizer && s.recognizer.problem;
    if (s.live && s.paused) { text = 'Pausiert'; cls = 'paused'; } else if (s.live && problem) {
      text = 'Live – keine Spracherkennung'; cls = 'red';
    } else if (s.live && (s.systemHints || []).length) {
      text = 'Live – mit Fehlern'; cls = 'paused';
    } else if (s.live) { text = 'Live'; cls = 'live'; }
    state.textContent = text;
    state.className = 'badge ' + cls;
    this.showRecognizer(s.recognizer);
    this.showSystemHints(s.systemHints || []);
    this.showSpeaker(s);
    this.showTranslation(s);
    this.showGate(s.voice);
    $('btn-start').disabled = !!s.live;
    $('btn-pause').disabled = !s.live || !!s.paused;
    $('btn-resume').disabled = !s.live || !s.paused;
    $('btn-stop').disabled = !s.live;
    this.uptimeBase = typeof s.uptime === 'number' ? { uptime: s.uptime, at: Date.now() } : null;
    this.tickUptime();
    $('listeners').textContent = (s.listeners || 0) + ' Zuhörer';
    const resource = $('resource');
    resource.textContent = RESOURCES[s.resourceLevel] || '';
    resource.className = 'badge ' + (s.resourceLevel || '');
    $('service-title').textContent = s.title || '';

    for (const b of $('scenes').children) b.classList.toggle('active', b.dataset.scene === s.scene);
    const source = s.sourceAuto ? 'auto' : s.source;
    for (const b of $('sources').children) b.classList.toggle('active', b.dataset.source === source);
    $('recording').checked = !!s.recording;
    if (withHints) $('hints').value = s.hints || '';
    this.showLanguages(s.languages || []);
    if (this.onStatus) this.onStatus(s);
  }

  // What recognises the sermon, or why nothing does and what to do.
  showRecognizer(recognizer) {
    const problem = recognizer && recognizer.problem;
    $('recognizer').textContent = recognizer && recognizer.name ? 'Spracherkennung: ' + recognizer.name : '';
    $('recognition-problem').hidden = !problem;
    // A missing model is fetched with the page's own download, not copied by hand.
    const missing = problem ? /^Sprachmodell für (\S+) fehlt: /.exec(problem) : null;
    $('recognition-problem-text').textContent = !problem ? ''
      : (missing ? 'Kein Sprachmodell für ' + missing[1].toUpperCase() +
        ': unter „Einstellungen › Sprachmodell“ herunterladen' : problem) + ', dann die Sitzung neu starten.';
    $('recognition-to-model').hidden = !missing;
  }

  // What failed beside the log: a recording or store not written, an input without sound.
  showSystemHints(hints) {
    const list = $('system-hints-list');
    clear(list);
    for (const hint of hints) {
      const item = document.createElement('li');
      item.textContent = hint;
      list.appendChild(item);
    }
    $('system-hints').hidden = hints.length === 0;
  }

  // Whom the voices follow: the recognised card, the heard gender, or the choice by hand.
  showSpeaker(s) {
    const detected = s.voice && s.voice.detected;
    const name = s.speaker && s.speaker.currentName;
    $('speaker').textContent = detected ? 'Redner: ' + detected : name ? 'Redner: ' + name : '';
  }

  // Languages whose readers get the test translator's marked source text instead of a
  // translation, grouped by why: a key does not help a language the model on this computer held
  // back or does not write, so each cause names its own remedy.
  showTranslation(s) {
    const untranslated = s.live ? (s.languages || []).filter((row) => row.translated === false) : [];
    $('translation-problem').hidden = !untranslated.length;
    const causes = [
      ['heldBack', 'auf diesem Computer zurückgehalten, das Modell ist unsicher.'],
      ['noModel', 'kein Modell auf diesem Computer schreibt diese Sprache, nur mit Claude-Schlüssel und Netz.'],
      ['noTranslator', 'kein Übersetzer eingestellt. Claude-Schlüssel eintragen (Einstellungen).'],
      ['unavailable', 'Claude nicht erreichbar. Claude-Schlüssel und Netz prüfen (Einstellungen).'],
    ];
    const known = new Set(causes.map(([cause]) => cause));
    const parts = [];
    for (const [cause, text] of causes) {
      const rows = untranslated.filter((row) =>
        (known.has(row.untranslatedCause) ? row.untranslatedCause : 'unavailable') === cause);
      if (rows.length)
        parts.push(rows.map((row) => (row.name || row.code) + ' (' + row.code + ')').join(', ') + ': ' + text);
    }
    const count = s.testTranslations || 0;
    $('translation-problem-text').textContent = untranslated.length
      ? parts.join(' ') + ' ' + count + (count === 1 ? ' Text' : ' Texte') + ' der Attrappe.'
      : '';
  }

  // What the sound gate held back from translation, so a dropped sentence is not a mystery.
  showGate(voice) {
    const on = voice && voice.soundGate;
    $('gate').textContent = on
      ? 'Rede/Gesang-Erkennung: ' + (voice.dropped || 0) + ' Sätze zurückgehalten, ' +
        (voice.passed || 0) + ' durchgelassen'
      : '';
  }

  tickUptime() {
    const node = $('uptime');
    if (!this.uptimeBase) { node.textContent = ''; return; }
    node.textContent = formatDuration(this.uptimeBase.uptime + (Date.now() - this.uptimeBase.at) / 1000);
  }

  showLanguages(rows) {
    const list = $('languages');
    clear(list);
    for (const row of rows) {
      const li = el('li');
      const label = el('label', 'check');
      const box = el('input');
      box.type = 'checkbox';
      box.checked = !!row.active;
      box.addEventListener('change', () => this.control('language', { code: row.code, active: box.checked }));
      label.appendChild(box);
      label.appendChild(document.createTextNode(' ' + (row.name || row.code) + ' (' + row.code + ')'));
      li.appendChild(label);
      // The test translator's delay is no translation's delay.
      const untranslated = row.translated === false;
      if (untranslated) {
        const mark = el('span', 'badge red', 'nicht übersetzt');
        mark.title = 'Nur der markierte Ausgangstext der Attrappe';
        li.appendChild(mark);
      }
      const info = [row.readers + ' lesen', row.listeners + ' hören'];
      if (row.translator) info.push(row.translator === ON_DEVICE_TRANSLATOR ? 'übersetzt auf diesem Computer' : 'übersetzt von ' + row.translator);
      if (row.onDevice) info.push('ohne Netz: ' + (ON_DEVICE[row.onDevice] || row.onDevice));
      if (row.voice) info.push('Stimme: ' + row.voice);
      if (typeof row.textLatency === 'number' && !untranslated) info.push('Text ' + row.textLatency.toFixed(1) + ' s');
      if (typeof row.audioLatency === 'number') info.push('Ton ' + row.audioLatency.toFixed(1) + ' s');
      li.appendChild(el('span', 'muted', info.join(' · ')));
      list.appendChild(li);
    }
    if (!rows.length) list.appendChild(el('li', 'muted', 'Keine Sprachen eingerichtet'));
  }

  addLog(line) {
    const list = $('log');
    const li = el('li', 'log-' + (line.level || 'info'));
    li.appendChild(el('time', '', formatTime(line.t || Date.now() / 1000)));
    li.appendChild(el('span', '', line.message));
    list.insertBefore(li, list.firstChild);
    while (list.children.length > LOG_LIMIT) list.removeChild(list.lastChild);
  }

  sentenceItem(seq) {
    let item = this.sentences.get(seq);
    if (item) return item;
    const li = el('li');
    const source = el('div', 'source');
    const translations = el('ul', 'translations');
    li.appendChild(source);
    li.appendChild(translations);
    const list = $('sentences');
    list.insertBefore(li, list.firstChild);
    item = { li, source, translations, byLanguage: new Map() };
    this.sentences.set(seq, item);
    while (list.children.length > SENTENCE_LIMIT) {
      const oldest = Math.min(...this.sentences.keys());
      this.sentences.get(oldest).li.remove();
      this.sentences.delete(oldest);
    }
    return item;
  }

  // `test`: the test translator's marked source text, shown as such.
  translation(seq, language, text, failed, test) {
    const item = this.sentenceItem(seq);
    let row = item.byLanguage.get(language);
    if (!row) {
      row = el('li');
      item.byLanguage.set(language, row);
      item.translations.appendChild(row);
    }
    row.textContent = language + ': ' + text + (test ? ' (nicht übersetzt)' : '');
    row.classList.toggle('failed', !!failed || !!test);
  }

  // One message of the event socket.
  handle(m) {
    switch (m.type) {
      case 'status': this.showStatus(m, false); break;
      case 'log': this.addLog(m); break;
      case 'partial': $('partial').textContent = m.text || ''; break;
      case 'sentence':
        $('partial').textContent = '';
        this.sentenceItem(m.seq).source.textContent = m.text;
        break;
      case 'translation': this.translation(m.seq, m.language, m.text, false, !!m.test); break;
      case 'translation_failed': this.translation(m.seq, '–', 'Übersetzung fehlgeschlagen', true); break;
      case 'level': $('level-bar').style.width = Math.min(100, Math.max(0, m.peak * 100)) + '%'; break;
      case 'laneLevels': this.showLanes(m.lanes || []); break;
      default: break;
    }
  }

  showLanes(lanes) {
    const list = $('lanes');
    clear(list);
    for (const lane of lanes) {
      const li = el('li');
      li.appendChild(el('span', 'code', lane.c));
      const meter = el('div', 'meter');
      const bar = el('div');
      bar.style.width = Math.min(100, Math.max(0, lane.p * 100)) + '%';
      meter.appendChild(bar);
      li.appendChild(meter);
      li.appendChild(el('span', 'muted', lane.l + ' hören · ' + lane.q + ' warten'));
      list.appendChild(li);
    }
  }
}
