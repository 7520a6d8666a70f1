// The training view (admin only): suggestions mined from the recent services to accept into
// the glossary or to ignore, approved example translations, a test sentence, and the training
// file's export and import. Every text from the server goes in with textContent.

import { $, api, clear, el, say } from './api.js';

const GROUPS = [
  ['inconsistent', 'Uneinheitlich übersetzt', 'uneinheitlich'],
  ['names', 'Namen', 'name'],
  ['terms', 'Begriffe', 'begriff'],
  ['misheard', 'Mögliche Hörfehler', 'hoerfehler']
];

function button(text, action) {
  const b = el('button', null, text);
  b.type = 'button';
  b.addEventListener('click', action);
  return b;
}

export class TrainingView {
  constructor() {
    $('training-mine').addEventListener('click', () => this.mine());
    $('training-unignore').addEventListener('click', () => this.ignore({ clear: true }));
    $('training-example-form').addEventListener('submit', (e) => { e.preventDefault(); this.saveExample(); });
    $('training-test-form').addEventListener('submit', (e) => { e.preventDefault(); this.test(); });
    $('training-export').addEventListener('click', () => this.exportFile());
    $('training-import').addEventListener('change', (e) => this.importFile(e.target));
  }

  async load() {
    await this.loadExamples();
  }

  async loadExamples() {
    const reply = await api('GET', '/api/training');
    const list = $('training-examples');
    clear(list);
    $('training-example-count').textContent = reply.examples.length + ' von höchstens ' + reply.limits.maxExamples +
      ' Beispielen · ' + reply.ignored + ' Vorschläge ignoriert';
    for (const example of reply.examples) {
      const li = el('li', 'training-item');
      li.dataset.id = example.id;
      li.append(el('span', null, example.text));
      for (const code of Object.keys(example.translations || {}).sort()) {
        li.append(el('span', 'example', code + ': ' + example.translations[code]));
      }
      const row = el('div', 'buttons');
      row.append(button('Löschen', () => this.deleteExample(example.id)));
      li.append(row);
      list.append(li);
    }
  }

  async mine() {
    const message = $('training-message');
    say(message, 'Suche …');
    try {
      this.show(await api('GET', '/api/training/suggestions'));
      say(message, '');
    } catch (e) {
      say(message, e.message, false);
    }
  }

  show(reply) {
    const box = $('training-suggestions');
    clear(box);
    const sessions = reply.sessions.length;
    $('training-summary').textContent = sessions + ' Gottesdienste, ' + reply.sentences + ' Sätze gelesen' +
      (reply.ignoredHidden ? ' · ' + reply.ignoredHidden + ' ignoriert' : '') +
      (reply.recordings ? '' : ' · kein Aufnahmeordner');
    let any = false;
    for (const [list, title, kind] of GROUPS) {
      const items = reply[list] || [];
      if (!items.length) continue;
      any = true;
      const group = el('div', 'training-group');
      group.dataset.kind = kind;
      group.append(el('h3', null, title));
      for (const item of items) group.append(kind === 'uneinheitlich' ? this.inconsistent(item) : this.suggestion(item, kind));
      box.append(group);
    }
    if (!any) box.append(el('p', 'muted', 'Keine Vorschläge.'));
  }

  inconsistent(item) {
    const node = el('div', 'training-item');
    node.dataset.key = item.key;
    node.append(el('strong', null, '„' + item.term + '“ → ' + item.language + ' (' + item.count + ' Sätze)'));
    const row = el('div', 'buttons');
    for (const r of item.renderings) {
      node.append(el('span', 'example', r.text + ' ×' + r.count + ': ' + r.example + ' — ' + r.translation));
      row.append(button('„' + r.text + '“ übernehmen', () => this.accept(node, {
        kind: 'uneinheitlich', term: item.entry || item.term, language: item.language, translation: r.text })));
    }
    row.append(button('Ignorieren', () => this.ignore({ key: item.key }, node)));
    node.append(row);
    return node;
  }

  suggestion(item, kind) {
    const node = el('div', 'training-item');
    node.dataset.key = item.key;
    let head = item.word + ' ×' + item.count;
    if (kind === 'hoerfehler') head += ' → ' + item.term;
    node.append(el('strong', null, head));
    if (item.example) node.append(el('span', 'example', item.example));
    const row = el('div', 'buttons');
    const body = kind === 'hoerfehler' ? { kind, word: item.word, term: item.term } : { kind, word: item.word };
    row.append(button(kind === 'hoerfehler' ? 'Als Hörfehler eintragen' : 'Ins Glossar', () => this.accept(node, body)));
    row.append(button('Ignorieren', () => this.ignore({ key: item.key }, node)));
    node.append(row);
    return node;
  }

  async accept(node, body) {
    const message = $('training-message');
    try {
      const reply = await api('POST', '/api/training/accept', body);
      node.remove();
      say(message, '„' + reply.entry.term + '“ steht im Glossar (' + reply.count + ' Einträge).', true);
    } catch (e) {
      say(message, e.message, false);
    }
  }

  async ignore(body, node) {
    const message = $('training-message');
    try {
      const reply = await api('POST', '/api/training/ignore', body);
      if (node) node.remove();
      say(message, reply.ignored + ' Vorschläge ignoriert.', true);
      if (body.clear) await this.mine();
      await this.loadExamples();
    } catch (e) {
      say(message, e.message, false);
    }
  }

  async saveExample() {
    const message = $('training-example-message');
    const language = $('training-example-language').value.trim();
    const translations = {};
    translations[language] = $('training-example-translation').value;
    try {
      await api('POST', '/api/training/examples', { text: $('training-example-text').value, translations });
      $('training-example-text').value = '';
      $('training-example-translation').value = '';
      say(message, 'Beispiel gespeichert.', true);
      await this.loadExamples();
    } catch (e) {
      say(message, e.message, false);
    }
  }

  async deleteExample(id) {
    const message = $('training-example-message');
    try {
      await api('DELETE', '/api/training/examples/' + encodeURIComponent(id));
      say(message, 'Beispiel gelöscht.', true);
      await this.loadExamples();
    } catch (e) {
      say(message, e.message, false);
    }
  }

  async test() {
    const message = $('training-test-message');
    const box = $('training-test-result');
    clear(box);
    say(message, 'Übersetze …');
    try {
      const reply = await api('POST', '/api/training/translate',
        { text: $('training-test-text').value, language: $('training-test-language').value.trim() });
      say(message, '');
      if (reply.corrected !== reply.text) box.append(el('p', 'muted', 'Korrigiert: ' + reply.corrected));
      box.append(el('p', 'training-translation', reply.translation));
      box.append(el('p', 'muted', 'von ' + reply.translator +
        (reply.glossary.length ? ' · Glossar: ' + reply.glossary.join(', ') : '') +
        (reply.examples.length ? ' · ' + reply.examples.length + ' Beispiele' : '')));
    } catch (e) {
      say(message, e.message, false);
    }
  }

  async exportFile() {
    const message = $('training-file-message');
    try {
      const reply = await api('GET', '/api/training/export');
      const blob = new Blob([JSON.stringify(reply, null, 2)], { type: 'application/json' });
      const link = el('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'kelvane-training-' + reply.exported.slice(0, 10) + '.json';
      document.body.append(link);
      link.click();
      link.remove();
      URL.revokeObjectURL(link.href);
      say(message, reply.glossary.length + ' Glossar-Einträge und ' + reply.examples.length + ' Beispiele exportiert.', true);
    } catch (e) {
      say(message, e.message, false);
    }
  }

  async importFile(input) {
    const message = $('training-file-message');
    const file = input.files && input.files[0];
    if (!file) return;
    try {
      const reply = await api('POST', '/api/training/import', await file.text());
      say(message, 'Eingelesen: ' + reply.glossaryAdded + ' neu, ' + reply.glossaryUpdated + ' ersetzt, ' +
        reply.examples + ' Beispiele (jetzt ' + reply.glossaryTotal + ' Einträge, ' + reply.examplesTotal + ' Beispiele).', true);
      await this.loadExamples();
    } catch (e) {
      say(message, e.message, false);
    } finally {
      input.value = '';
    }
  }
}
