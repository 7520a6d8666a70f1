// The recognizer model by name: the admin's go for a download from the Hugging Face hub, its
// progress and its error. The download runs in the program; the page only asks how far it is.

import { $, api, say } from './api.js';

const POLL_MS = 1000;

export class SpeechModelView {
  constructor(isAdmin) {
    this.isAdmin = isAdmin;
    this.timer = null;
    $('model-download').addEventListener('click', () => this.install());
  }

  async load() {
    if (!this.isAdmin()) return;
    this.show(await api('GET', '/api/speech-model'));
  }

  async install() {
    say($('model-message'), '');
    try {
      this.show(await api('POST', '/api/speech-model', { name: $('model-name').value }));
    } catch (e) {
      say($('model-message'), e.message, false);
    }
  }

  show(state) {
    const running = !!(state && state.running);
    const bar = $('model-progress');
    bar.hidden = !(state && state.name);
    bar.value = state && typeof state.fraction === 'number' ? state.fraction : 0;
    $('model-download').disabled = running;
    let text = '';
    if (state && state.name) {
      if (running) text = 'Sprachmodell ' + state.name + ' wird geladen: ' + Math.floor(state.fraction * 100) + ' %';
      else if (state.installed) text = 'Sprachmodell ' + state.name + ' installiert, gilt ab dem nächsten Start des Zuhörens';
    }
    $('model-state').textContent = text;
    if (state && state.error) say($('model-message'), state.error, false);
    clearTimeout(this.timer);
    this.timer = running ? setTimeout(() => this.load().catch((e) => say($('model-message'), e.message, false)), POLL_MS) : null;
  }
}
