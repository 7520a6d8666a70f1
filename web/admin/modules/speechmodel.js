// A model by name: the admin's go for a download from the Hugging Face hub, its progress and
// its error. The download runs in the program; the page only asks how far it is. The
// recognizer's model on the settings page and the on-device translator's beside the languages
// share this view, each with its route and its elements.

import { $, api, say } from './api.js';

const POLL_MS = 1000;

export class ModelDownloadView {
  // options: route, ids (download, progress, state, message), noun, done (text once installed),
  // name (the name to ask for).
  constructor(isAdmin, options) {
    this.isAdmin = isAdmin;
    this.options = options;
    this.timer = null;
    $(options.ids.download).addEventListener('click', () => this.install());
  }

  async load() {
    if (!this.isAdmin()) return;
    this.show(await api('GET', this.options.route));
  }

  async install() {
    const ids = this.options.ids;
    say($(ids.message), '');
    try {
      this.show(await api('POST', this.options.route, { name: this.options.name() }));
    } catch (e) {
      say($(ids.message), e.message, false);
    }
  }

  show(state) {
    const { ids, noun, done } = this.options;
    const running = !!(state && state.running);
    const bar = $(ids.progress);
    bar.hidden = !(state && state.name);
    bar.value = state && typeof state.fraction === 'number' ? state.fraction : 0;
    $(ids.download).disabled = running;
    let text = '';
    if (state && state.name) {
      if (running) text = noun + ' ' + state.name + ' wird geladen: ' + Math.floor(state.fraction * 100) + ' %';
      else if (state.installed) text = noun + ' ' + state.name + ' ' + done;
    }
    $(ids.state).textContent = text;
    if (state && state.error) say($(ids.message), state.error, false);
    clearTimeout(this.timer);
    this.timer = running ? setTimeout(() => this.load().catch((e) => say($(ids.message), e.message, false)), POLL_MS) : null;
  }
}

export class SpeechModelView extends ModelDownloadView {
  constructor(isAdmin) {
    super(isAdmin, {
      route: '/api/speech-model',
      ids: { download: 'model-download', progress: 'model-progress', state: 'model-state', message: 'model-message' },
      noun: 'Sprachmodell',
      done: 'installiert, gilt ab dem nächsten Start des Zuhörens',
      name: () => $('model-name').value
    });
  }
}

// The on-device translator's model: the one the program offers, shown with the status.
export class TranslationModelView extends ModelDownloadView {
  constructor(isAdmin) {
    super(isAdmin, {
      route: '/api/translation-model',
      ids: {
        download: 'ondevice-download', progress: 'ondevice-progress', state: 'ondevice-state', message: 'ondevice-message'
      },
      noun: 'Übersetzungsmodell',
      done: 'installiert, übersetzt ab dem nächsten Satz',
      name: () => ''
    });
    this.shown = false;
  }

  // From each status: what is installed and offered, and the download under way.
  showStatus(info) {
    $('ondevice-card').hidden = !info;
    if (!info) return;
    const installed = info.installed || [];
    $('ondevice-model').textContent = installed.length
      ? 'Installiert: ' + installed.join(', ')
      : info.chosen ? 'Kein Modell installiert. Angeboten: ' + info.chosen : 'Kein Modell installiert und keines angeboten';
    $('ondevice-download').hidden = !info.chosen || installed.includes(info.chosen);
    $('ondevice-problem').textContent = info.problem || '';
    if (!this.timer && info.download && (info.download.name || this.shown)) {
      this.shown = true;
      this.show(info.download);
    }
  }
}
