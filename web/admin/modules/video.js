// Speaker by picture: the state of the recognition and the camera's preview with the faces
// found drawn over it. The preview is fetched every second while this tab is shown.

import { $, api, clear, el, say } from './api.js';

const STATE_ROWS = [
  ['bild', 'Bild'],
  ['erkennung', 'Erkennung'],
  ['sprecher', 'Person am Mikrofon'],
  ['karte', 'Sprecherkarte'],
  ['gruende', 'Bilder werden geprüft wegen'],
  ['anfragen', 'Bildanfragen'],
  ['fehler', 'Fehlgeschlagen'],
  ['latenzMedianMs', 'Antwortzeit (Median, ms)'],
  ['usd', 'Kosten ($)'],
  ['entscheidungText', 'Letzte Entscheidung']
];

export class VideoView {
  constructor() {
    this.timer = null;
    $('video-preview-img').addEventListener('load', () => this.drawFaces());
  }

  async load() {
    await this.refresh();
    if (!this.timer) this.timer = setInterval(() => this.refresh().catch(() => {}), 1000);
  }

  stop() {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }

  async refresh() {
    if ($('tab-video').hidden) {
      this.stop();
      return;
    }
    const doc = await api('GET', '/api/voices/video');
    const status = doc.status || {};
    const rows = $('video-state');
    clear(rows);
    for (const [key, title] of STATE_ROWS) {
      let value = status[key];
      if (Array.isArray(value)) value = value.join(', ') || '–';
      if (value === undefined || value === null || value === '') value = '–';
      const li = el('li');
      li.appendChild(el('span', 'muted', title));
      li.appendChild(el('span', 'value', String(value)));
      rows.appendChild(li);
    }
    const changes = $('video-changes');
    clear(changes);
    for (const w of (status.wechsel || []).slice(-5).reverse()) {
      const text = w.von + ' → ' + w.zu + (w.veto ? ' (verworfen)' : ' (' + w.dauer.toFixed(1) + ' s nach Übergabe)');
      changes.appendChild(el('li', w.veto ? 'muted' : '', text));
    }
    await this.preview();
  }

  async preview() {
    const message = $('video-message');
    try {
      const response = await fetch('/api/voices/video/vorschau', { cache: 'no-store', credentials: 'same-origin' });
      if (!response.ok) {
        say(message, response.status === 404 ? 'Kein Bild' : 'Fehler ' + response.status, false);
        return;
      }
      this.faces = JSON.parse(response.headers.get('X-Gesichter') || '[]');
      const blob = await response.blob();
      const img = $('video-preview-img');
      if (this.url) URL.revokeObjectURL(this.url);
      this.url = URL.createObjectURL(blob);
      img.src = this.url;
      say(message, '');
    } catch (e) {
      say(message, e.message, false);
    }
  }

  // The boxes are in percent of the source picture, as the preview shows the whole of it.
  drawFaces() {
    const layer = $('video-faces');
    clear(layer);
    for (const [x, y, b, h] of this.faces || []) {
      const box = el('div', 'face-box');
      box.style.left = x + '%';
      box.style.top = y + '%';
      box.style.width = b + '%';
      box.style.height = h + '%';
      layer.appendChild(box);
    }
  }
}
