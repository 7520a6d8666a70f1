// The glossary editor. Each row keeps the entry it came from, so members the table does not
// show (misheard forms, "core", "uncertain") go back to the server unchanged.

import { $, api, clear, el, say } from './api.js';

const RULES = [['', '–'], ['bleibt englisch', 'bleibt englisch'], ['wird übersetzt', 'wird übersetzt']];

function translationsText(map) {
  return Object.keys(map || {}).sort().map((code) => code + '=' + map[code]).join('\n');
}

// "code=Text" lines; throws a German text for a line without "=".
function parseTranslations(text, term) {
  const map = {};
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (!line) continue;
    const at = line.indexOf('=');
    if (at < 1) throw new Error('„' + term + '“: Zeile „' + line + '“ braucht die Form code=Text');
    map[line.slice(0, at).trim()] = line.slice(at + 1).trim();
  }
  return map;
}

export class GlossaryView {
  constructor(isAdmin) {
    this.isAdmin = isAdmin;
    this.rows = [];
    $('glossary-add').addEventListener('click', () => {
      const row = this.row({ term: '', translations: {}, note: '' });
      $('glossary-rows').insertBefore(row.tr, $('glossary-rows').firstChild);
      row.term.focus();
    });
    $('glossary-save').addEventListener('click', () => this.save());
    $('glossary-filter').addEventListener('input', () => this.filter());
  }

  async load() {
    this.show(await api('GET', '/api/glossary'));
  }

  show(entries) {
    const body = $('glossary-rows');
    clear(body);
    this.rows = [];
    for (const entry of entries || []) body.appendChild(this.row(entry).tr);
    this.filter();
  }

  row(entry) {
    const tr = el('tr');
    const cell = (node) => { const td = el('td'); td.appendChild(node); tr.appendChild(td); return node; };
    const term = cell(el('input'));
    term.value = entry.term || '';
    const translations = cell(el('textarea'));
    translations.rows = 2;
    translations.value = translationsText(entry.translations);
    const note = cell(el('input'));
    note.value = entry.note || '';
    const group = cell(el('input'));
    group.value = entry.group || '';
    group.placeholder = 'z. B. Namen';
    const rule = cell(el('select'));
    for (const [value, title] of RULES) rule.appendChild(el('option', '', title)).value = value;
    rule.value = entry.rule || '';
    const remove = cell(el('button', 'ghost', 'Entfernen'));
    remove.type = 'button';
    const row = { entry, tr, term, translations, note, group, rule, removed: false };
    remove.addEventListener('click', () => { row.removed = true; tr.remove(); });
    if (!this.isAdmin()) {
      for (const node of [term, translations, note, group, rule, remove]) node.disabled = true;
    }
    this.rows.push(row);
    return row;
  }

  filter() {
    const needle = $('glossary-filter').value.trim().toLowerCase();
    for (const row of this.rows) {
      const hay = (row.term.value + ' ' + row.translations.value + ' ' + row.note.value).toLowerCase();
      row.tr.hidden = needle !== '' && !hay.includes(needle);
    }
  }

  entries() {
    const list = [];
    for (const row of this.rows) {
      if (row.removed) continue;
      const term = row.term.value.trim();
      if (!term) continue;
      const entry = Object.assign({}, row.entry, {
        term,
        translations: parseTranslations(row.translations.value, term),
        note: row.note.value.trim()
      });
      const group = row.group.value.trim();
      if (group) entry.group = group; else delete entry.group;
      if (row.rule.value) entry.rule = row.rule.value; else delete entry.rule;
      list.push(entry);
    }
    return list;
  }

  async save() {
    const message = $('glossary-message');
    try {
      const stored = await api('PUT', '/api/glossary', this.entries());
      this.show(stored);
      say(message, 'Gespeichert: ' + stored.length + ' Einträge', true);
    } catch (e) {
      say(message, e.message, false);
    }
  }
}
