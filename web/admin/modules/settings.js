// The settings section: the guest network with its own fields, new passwords, and every
// other member of the settings document as a generated form. Saving sends only what
// changed, because some members have effects of their own when they are sent at all.

import { $, api, clear, el, say } from './api.js';

// Members the server ignores or the page edits elsewhere.
const HIDDEN = new Set(['guestNet', 'passwords', 'version', 'platformLanguages']);
const TITLES = {
  languages: 'Sprachen', sourceLanguage: 'Predigtsprache', sourceLanguageAuto: 'Predigtsprache automatisch',
  visitorAddress: 'Besucheradresse', port: 'Port', httpsPort: 'HTTPS-Port', tokens: 'Zugangsschlüssel',
  elevenlabs: 'ElevenLabs', voices: 'Stimmen', regie: 'Stimmregie', online: 'Online-Zugang',
  translator: 'Übersetzung', audio: 'Audio-Eingang', propresenter: 'ProPresenter', resources: 'Reserven',
  runtime: 'Laufzeit', recording: 'Aufnahme', speed: 'Tempo', lookahead: 'Vorausschau',
  pronunciations: 'Aussprache', pronunciationsByLanguage: 'Aussprache je Sprache',
  'lookahead.gemeinde': 'Name der Gemeinde'
};

// The fields of the page itself, beside the generated form.
const FIXED_FIELDS = '#gn-enabled, #gn-mode, #gn-interface, #gn-interface-network, #gn-ranges, #pw-technik, #pw-admin';

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

function setAt(target, path, value) {
  let node = target;
  for (let i = 0; i < path.length - 1; i++) {
    if (typeof node[path[i]] !== 'object' || node[path[i]] === null) node[path[i]] = {};
    node = node[path[i]];
  }
  node[path[path.length - 1]] = value;
}

function isStringList(value) {
  return Array.isArray(value) && value.every((v) => typeof v === 'string');
}

// ---- lists of records (the languages, for one), edited as rows instead of JSON text ----

const isScalar = (v) => v === null || ['string', 'number', 'boolean'].includes(typeof v);
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A list whose entries are all objects of plain values: a table, one row each.
function isRecordList(value) {
  return Array.isArray(value) && value.length > 0 &&
    value.every((r) => isRecord(r) && Object.values(r).every(isScalar));
}

// Columns: the names first, then the rest in key order. `code` names a record elsewhere too,
// so a stored row keeps it; a new row gets it typed.
const LEADING_COLUMNS = ['nativeName', 'englishName', 'name', 'code'];
const COLUMN_TITLES = {
  nativeName: 'Name', englishName: 'Englisch', code: 'Code', offered: 'angeboten', rtl: 'von rechts',
  voiceIdentifier: 'Stimme'
};
const KEPT_COLUMNS = new Set(['code']);

function recordColumns(records) {
  const kinds = {};
  for (const r of records) {
    for (const [key, v] of Object.entries(r)) if (v !== null && !kinds[key]) kinds[key] = typeof v;
  }
  for (const r of records) for (const key of Object.keys(r)) if (!kinds[key]) kinds[key] = 'string';
  const keys = Object.keys(kinds).sort((a, b) => {
    const ia = LEADING_COLUMNS.indexOf(a), ib = LEADING_COLUMNS.indexOf(b);
    if (ia >= 0 || ib >= 0) return (ia < 0 ? 99 : ia) - (ib < 0 ? 99 : ib);
    return a < b ? -1 : a > b ? 1 : 0;
  });
  return keys.map((key) => ({ key, kind: kinds[key], title: COLUMN_TITLES[key] || key }));
}

function recordCell(column, value, kept) {
  const td = el('td');
  if (kept) {
    td.appendChild(el('code', '', value === undefined || value === null ? '' : String(value)));
    return { td, input: null };
  }
  const input = el('input');
  if (column.kind === 'boolean') {
    input.type = 'checkbox';
    input.checked = value === true;
  } else {
    if (column.kind === 'number') { input.type = 'number'; input.step = 'any'; }
    input.value = value === undefined || value === null ? '' : String(value);
  }
  input.setAttribute('aria-label', column.title);
  td.appendChild(input);
  return { td, input };
}

// One row's record: the stored record with the edited cells over it; a number that does not
// parse is refused with a German text naming the row.
function readRecordRow(row, columns, name, index) {
  const record = { ...row.original };
  columns.forEach((column, i) => {
    const input = row.inputs[i];
    if (!input) return;
    if (column.kind === 'boolean') { record[column.key] = input.checked; return; }
    const text = input.value.trim();
    if (column.kind === 'number') {
      const n = Number(text);
      if (text === '' || !Number.isFinite(n)) throw new Error(name + ', Zeile ' + (index + 1) + ': ' + column.title + ' keine Zahl');
      record[column.key] = n;
      return;
    }
    if (text === '' && !(column.key in row.original)) delete record[column.key];
    else record[column.key] = input.value;
  });
  return record;
}

function isEmptyNewRow(row) {
  return !Object.keys(row.original).length &&
    row.inputs.every((input) => !input || (input.type === 'checkbox' ? !input.checked : input.value.trim() === ''));
}

export class SettingsView {
  constructor(isAdmin, onSaved) {
    this.isAdmin = isAdmin;
    this.onSaved = onSaved;
    this.document = null;
    this.fields = [];
    // Paths of the members the server never changes, from the server's own list.
    this.readOnly = new Set();
    $('settings-save').addEventListener('click', () => this.save());
    $('gn-save').addEventListener('click', () => this.saveGuestNet());
    $('gn-mode').addEventListener('change', () => this.showGuestMode());
    $('pw-form').addEventListener('submit', (e) => { e.preventDefault(); this.save(); });
  }

  async load() {
    const [settings, readOnly, guest] = await Promise.all([
      api('GET', '/api/settings'), api('GET', '/api/settings/read-only'), this.loadGuestStatus()]);
    this.readOnly = new Set(readOnly);
    this.show(settings);
    this.showGuestStatus(guest);
  }

  async loadGuestStatus() {
    try {
      return await api('GET', '/api/network/guest');
    } catch {
      return null;
    }
  }

  show(settings) {
    this.document = settings;
    this.fields = [];
    const form = $('settings-form');
    clear(form);
    for (const key of Object.keys(settings).sort()) {
      if (HIDDEN.has(key)) continue;
      form.appendChild(this.section([key], settings[key]));
    }
    this.showGuestNet(settings.guestNet || {});
    $('pw-technik').value = '';
    $('pw-admin').value = '';
    const pw = settings.passwords || {};
    $('pw-technik').placeholder = pw.technik ? 'gesetzt' : 'nicht gesetzt';
    $('pw-admin').placeholder = pw.admin ? 'gesetzt' : 'nicht gesetzt';
    // Set both ways: the same page may have shown the form to a technik login before.
    for (const node of document.querySelectorAll(FIXED_FIELDS)) node.disabled = !this.isAdmin();
  }

  section(path, value) {
    const name = path.join('.');
    const title = TITLES[name] || path[path.length - 1];
    if (value !== null && typeof value === 'object' && !Array.isArray(value)) {
      const box = el('fieldset');
      box.appendChild(el('legend', '', title));
      for (const key of Object.keys(value).sort()) box.appendChild(this.section(path.concat(key), value[key]));
      return box;
    }
    if (isRecordList(value)) return this.recordList(path, title, value);
    const label = el('label', typeof value === 'boolean' ? 'check' : '');
    const input = this.input(value);
    input.disabled = this.readOnly.has(name) || !this.isAdmin();
    if (typeof value === 'boolean') {
      label.appendChild(input);
      label.appendChild(document.createTextNode(' ' + title));
    } else {
      label.appendChild(document.createTextNode(title + ' '));
      label.appendChild(input);
    }
    if (!input.disabled) this.fields.push({ path, name, input, original: value });
    return label;
  }

  recordList(path, title, records) {
    const name = path.join('.');
    const box = el('fieldset', 'records');
    box.appendChild(el('legend', '', title));
    const columns = recordColumns(records);
    const editable = !this.readOnly.has(name) && this.isAdmin();
    const table = el('table', 'record-rows');
    const head = el('tr');
    for (const column of columns) head.appendChild(el('th', '', column.title));
    if (editable) head.appendChild(el('th'));
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    const field = { path, name, input: null, original: records, rows: [], columns };
    const addRow = (record) => {
      const tr = el('tr');
      const row = { original: record, inputs: [] };
      for (const column of columns) {
        const { td, input } = recordCell(column, record[column.key], KEPT_COLUMNS.has(column.key) && column.key in record);
        if (input) input.disabled = !editable;
        row.inputs.push(input);
        tr.appendChild(td);
      }
      if (editable) {
        const remove = el('button', 'ghost', '×');
        remove.type = 'button';
        remove.title = 'Zeile entfernen';
        remove.addEventListener('click', () => { tr.remove(); field.rows = field.rows.filter((r) => r !== row); });
        tr.appendChild(el('td')).appendChild(remove);
      }
      field.rows.push(row);
      body.appendChild(tr);
    };
    records.forEach(addRow);
    box.appendChild(el('div', 'table-scroll')).appendChild(table);
    if (editable) {
      const add = el('button', 'ghost', 'Zeile hinzufügen');
      add.type = 'button';
      add.addEventListener('click', () => addRow({}));
      box.appendChild(add);
      this.fields.push(field);
    }
    return box;
  }

  input(value) {
    if (typeof value === 'boolean') {
      const box = el('input');
      box.type = 'checkbox';
      box.checked = value;
      return box;
    }
    if (typeof value === 'number') {
      const field = el('input');
      field.type = 'number';
      field.step = 'any';
      field.value = String(value);
      return field;
    }
    if (Array.isArray(value)) {
      const area = el('textarea');
      area.rows = Math.min(8, Math.max(2, value.length + 1));
      area.value = isStringList(value) ? value.join('\n') : JSON.stringify(value, null, 1);
      return area;
    }
    const field = el('input');
    field.value = value === null ? '' : String(value);
    return field;
  }

  // The field's value in the type of its original; throws a German text when it does not parse.
  read(field) {
    const { input, original, name } = field;
    if (field.rows) {
      return field.rows.filter((row) => !isEmptyNewRow(row)).map((row, i) => readRecordRow(row, field.columns, name, i));
    }
    if (typeof original === 'boolean') return input.checked;
    if (typeof original === 'number') {
      const n = Number(input.value);
      if (input.value.trim() === '' || !Number.isFinite(n)) throw new Error(name + ': keine Zahl');
      return n;
    }
    if (Array.isArray(original)) {
      if (isStringList(original)) return input.value.split('\n').map((s) => s.trim()).filter((s) => s);
      try {
        return JSON.parse(input.value);
      } catch (e) {
        throw new Error(name + ': kein gültiges JSON', { cause: e });
      }
    }
    if (original === null) {
      const text = input.value.trim();
      if (text === '') return null;
      if (text === 'true' || text === 'false') return text === 'true';
      const n = Number(text);
      return Number.isFinite(n) ? n : text;
    }
    return input.value;
  }

  patch() {
    const patch = {};
    for (const field of this.fields) {
      const value = this.read(field);
      if (!same(value, field.original)) setAt(patch, field.path, value);
    }
    const passwords = {};
    if ($('pw-technik').value) passwords.technik = $('pw-technik').value;
    if ($('pw-admin').value) passwords.admin = $('pw-admin').value;
    if (Object.keys(passwords).length) patch.passwords = passwords;
    return patch;
  }

  async put(patch, message) {
    if (!Object.keys(patch).length) {
      say(message, 'Nichts geändert');
      return;
    }
    try {
      const saved = await api('PUT', '/api/settings', patch);
      this.show(saved);
      this.showGuestStatus(await this.loadGuestStatus());
      say(message, 'Gespeichert', true);
      if (this.onSaved) this.onSaved();
    } catch (e) {
      say(message, e.message, false);
      // Not written, so not taken: the form goes back to what is in force rather than show the
      // change as if it held. A refused input (4xx) stays for the technician to correct.
      if (e.status >= 500) {
        try {
          this.show(await api('GET', '/api/settings'));
        } catch {
          // The error above is already shown.
        }
      }
    }
  }

  save() {
    const message = $('settings-message');
    let patch;
    try {
      patch = this.patch();
    } catch (e) {
      say(message, e.message, false);
      return;
    }
    this.put(patch, message);
  }

  // ---- guest network ----

  showGuestNet(g) {
    $('gn-enabled').checked = !!g.enabled;
    $('gn-mode').value = g.mode === 'range' ? 'range' : 'interface';
    this.guestInterface = g.interface || '';
    this.fillInterfaces([]);
    $('gn-interface-network').value = g.interfaceNetwork || '';
    $('gn-ranges').value = (g.ranges || []).join('\n');
    this.showGuestMode();
  }

  fillInterfaces(interfaces) {
    const select = $('gn-interface');
    clear(select);
    select.appendChild(el('option', '', '– keine –')).value = '';
    const names = new Set();
    for (const i of interfaces) {
      names.add(i.name);
      const label = (i.displayName || i.name) + ' (' + i.name + (i.network ? ', ' + i.network : '') + ')';
      select.appendChild(el('option', '', label)).value = i.name;
    }
    if (this.guestInterface && !names.has(this.guestInterface)) {
      select.appendChild(el('option', '', this.guestInterface + ' (nicht vorhanden)')).value = this.guestInterface;
    }
    select.value = this.guestInterface;
  }

  showGuestMode() {
    const range = $('gn-mode').value === 'range';
    $('gn-range-fields').hidden = !range;
    $('gn-interface-fields').hidden = range;
  }

  showGuestStatus(body) {
    const box = $('gn-status');
    clear(box);
    if (!body) return;
    this.fillInterfaces(body.interfaces || []);
    const s = body.status || {};
    const lines = [];
    if (s.enabled) {
      lines.push(s.active ? 'Aktiv auf ' + s.interface + ' (' + s.address + ')' : 'Eingeschaltet, aber kein Gäste-Netz gefunden');
      if (s.url) lines.push('Besucheradresse im Gäste-Netz: ' + s.url);
      if ((s.networks || []).length) lines.push('Netze: ' + s.networks.join(', '));
      if (s.note) lines.push(s.note);
      if (s.defaultRouteWarning) lines.push('Achtung: Die Standardroute führt ins Gäste-Netz.');
    } else {
      lines.push('Ausgeschaltet');
    }
    lines.push('Handys: ' + (s.phonesLocal || 0) + ' lokal, ' + (s.phonesGuest || 0) + ' Gäste-Netz, ' +
      (s.phonesOnline || 0) + ' online');
    for (const line of lines) box.appendChild(el('div', '', line));
  }

  saveGuestNet() {
    const guestNet = {
      enabled: $('gn-enabled').checked,
      mode: $('gn-mode').value,
      interface: $('gn-interface').value,
      interfaceNetwork: $('gn-interface-network').value,
      ranges: $('gn-ranges').value
    };
    this.guestInterface = guestNet.interface;
    this.put({ guestNet }, $('gn-message'));
  }
}
