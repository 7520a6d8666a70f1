// The speaker cards (admin only): the cards with their photo and enrolment, a new card, the
// voice enrolled live from the running input, and the cards' export and import for another
// installation. Every text from the server goes in with textContent.

import { $, api, clear, el, say } from './api.js';

const SOURCES = { live: 'live', datei: 'aus Datei' };

function button(text, action) {
  const b = el('button', null, text);
  b.type = 'button';
  b.addEventListener('click', action);
  return b;
}

function enrolment(card) {
  if (!card.enrolled) return 'nicht eingelernt';
  const parts = [];
  if (typeof card.enrolledSeconds === 'number') parts.push(Math.floor(card.enrolledSeconds) + ' s');
  if (card.enrolledFrom) parts.push(SOURCES[card.enrolledFrom] || card.enrolledFrom);
  if (card.enrolledAt) parts.push(new Date(card.enrolledAt).toLocaleDateString('de-DE'));
  return 'eingelernt' + (parts.length ? ' (' + parts.join(', ') + ')' : '');
}

export class SpeakerView {
  constructor() {
    $('speaker-new-form').addEventListener('submit', (e) => { e.preventDefault(); this.create(); });
    $('speaker-export').addEventListener('click', () => this.exportFile());
    $('speaker-import').addEventListener('change', (e) => this.importFile(e.target));
  }

  async load() {
    this.show(await api('GET', '/api/speakers'));
  }

  show(doc) {
    const list = $('speaker-cards');
    clear(list);
    const cards = (doc && doc.profiles) || [];
    $('speaker-summary').textContent = cards.length + (cards.length === 1 ? ' Karte' : ' Karten') +
      ' · Erkennung ab Ähnlichkeit ' + doc.threshold + (doc.enrolling ? ' · es wird eingelernt' : '');
    for (const card of cards) {
      const li = el('li', 'speaker-card');
      li.dataset.id = card.id;
      if (card.photo) {
        const img = el('img', 'speaker-photo');
        img.alt = 'Foto von ' + card.name;
        img.src = card.photo;
        li.append(img);
      }
      const text = el('div', 'speaker-text');
      text.append(el('strong', null, card.name));
      text.append(el('span', 'muted', (card.gender === 'female' ? 'Frau' : 'Mann') + ' · ' + enrolment(card)));
      li.append(text);
      const row = el('div', 'buttons');
      const enrol = button('Live einlernen', () => this.enrolLive(card, enrol));
      enrol.disabled = Boolean(doc.enrolling);
      row.append(enrol);
      li.append(row);
      list.append(li);
    }
  }

  async create() {
    const message = $('speaker-message');
    const name = $('speaker-new-name').value.trim();
    if (!name) return say(message, 'Bitte einen Namen eingeben.', false);
    try {
      this.show(await api('POST', '/api/speakers', { name, gender: $('speaker-new-gender').value }));
      $('speaker-new-name').value = '';
      say(message, 'Karte „' + name + '“ angelegt.', true);
    } catch (e) {
      say(message, e.message, false);
    }
  }

  // The request waits while the input is heard: between 15 and 120 s.
  async enrolLive(card, enrol) {
    const message = $('speaker-message');
    const seconds = Number($('speaker-live-seconds').value) || 30;
    const heard = Math.min(120, Math.max(15, seconds));
    for (const b of $('speaker-cards').querySelectorAll('button')) b.disabled = true;
    enrol.textContent = 'Hört zu …';
    say(message, '„' + card.name + '“ spricht jetzt bitte ' + heard + ' s lang ins Mikrofon.');
    try {
      const doc = await api('POST', '/api/speakers/' + encodeURIComponent(card.id) + '/enroll-live', { seconds });
      this.show(doc);
      const row = doc.profiles.find((c) => c.id === card.id);
      say(message, '„' + card.name + '“ ' + (row ? enrolment(row) : 'eingelernt') +
        '. Warnungen zu ähnlichen Stimmen stehen im Protokoll.', true);
    } catch (e) {
      say(message, e.message, false);
      await this.load().catch(() => {});
    }
  }

  async exportFile() {
    const message = $('speaker-file-message');
    try {
      const cards = await api('GET', '/api/speakers/export');
      const blob = new Blob([JSON.stringify(cards, null, 2)], { type: 'application/json' });
      const link = el('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'Sprecherkarten.json';
      document.body.append(link);
      link.click();
      link.remove();
      URL.revokeObjectURL(link.href);
      const enrolled = cards.filter((c) => Array.isArray(c.embedding) && c.embedding.length).length;
      const photos = cards.filter((c) => c.photoBase64).length;
      say(message, cards.length + ' Karten exportiert (' + enrolled + ' mit Fingerabdruck, ' + photos + ' mit Foto).', true);
    } catch (e) {
      say(message, e.message, false);
    }
  }

  async importFile(input) {
    const message = $('speaker-file-message');
    const file = input.files && input.files[0];
    if (!file) return;
    try {
      const reply = await api('POST', '/api/speakers/import', await file.text());
      const n = reply.imported;
      say(message, 'Eingelesen: ' + n.added + ' neu, ' + n.updated + ' aktualisiert, ' + n.photos + ' Fotos' +
        (n.photoFailed.length ? ' · Foto nicht lesbar: ' + n.photoFailed.join(', ') : ''), true);
      this.show(reply);
    } catch (e) {
      say(message, e.message, false);
    } finally {
      input.value = '';
    }
  }
}
