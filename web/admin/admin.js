// The technician's page: login, then the live state over /api/events and the sections for
// settings, glossary and network. Technik operates the service; only admin may save
// settings and the glossary.

import { $, api, say } from './modules/api.js';
import { EventSocket } from './modules/events.js';
import { GlossaryView } from './modules/glossary.js';
import { NetworkView } from './modules/network.js';
import { showOfflineLanguages } from './modules/offline.js';
import { SettingsView } from './modules/settings.js';
import { SpeakerView } from './modules/speakers.js';
import { SpeechModelView, TranslationModelView } from './modules/speechmodel.js';
import { TrainingView } from './modules/training.js';
import { LiveView } from './modules/status.js';
import { VideoView } from './modules/video.js';

const ROLE_TITLES = { technik: 'Technik', admin: 'Admin', read: 'Nur lesen' };

let role = null;
const isAdmin = () => role === 'admin';

const live = new LiveView();
const settings = new SettingsView(isAdmin, () => {
  live.load().catch(() => {});
  // A new admin password ends the warning (or, ending this login, shows the login).
  api('GET', '/api/me').then(showDefaultPassword).catch(() => {});
});
const glossary = new GlossaryView(isAdmin);
const network = new NetworkView();
const speechModel = new SpeechModelView(isAdmin);
const translationModel = new TranslationModelView(isAdmin);
live.onStatus = (s) => {
  translationModel.showStatus(isAdmin() ? s.onDeviceTranslation : null);
  showOfflineLanguages(s);
};
const training = new TrainingView();
const speakers = new SpeakerView();
const video = new VideoView();
const events = new EventSocket((m) => live.handle(m), onConnection);

function onConnection(open) {
  $('connection').classList.toggle('on', open);
  // A socket that will not open may mean the login has ended; /api/me answers that.
  if (!open && role) api('GET', '/api/me').catch(() => {});
}

const loaders = {
  live: () => live.load(),
  settings: () => Promise.all([settings.load(), speechModel.load()]),
  glossary: () => glossary.load(),
  training: () => training.load(),
  speakers: () => speakers.load(),
  network: () => network.load(),
  video: () => video.load()
};

function showTab(name) {
  for (const b of $('tabs').children) b.classList.toggle('active', b.dataset.tab === name);
  for (const section of document.querySelectorAll('.tab')) section.hidden = section.id !== 'tab-' + name;
  return loaders[name]().catch((e) => say($('control-error'), e.message, false));
}

for (const b of $('tabs').children) b.addEventListener('click', () => showTab(b.dataset.tab));

// An admin still on the built-in password is warned on every page until it is changed.
function showDefaultPassword(reply) {
  $('default-password').hidden = !(reply && reply.role === 'admin' && reply.defaultPassword === true);
}

$('default-password-change').addEventListener('click', async () => {
  await showTab('settings');
  $('pw-admin').focus();
});

// No recognizer model: the way to the page's download of one.
$('recognition-to-model').addEventListener('click', async () => {
  await showTab('settings');
  $('model-name').scrollIntoView({ block: 'center' });
  $('model-download').focus();
});

function showLogin() {
  role = null;
  $('default-password').hidden = true;
  events.stop();
  $('app').hidden = true;
  $('logout').hidden = true;
  $('role').textContent = '';
  $('login').hidden = false;
  $('password').focus();
}

function enter(reply) {
  const newRole = reply && reply.role;
  if (newRole !== 'technik' && newRole !== 'admin') {
    showLogin();
    say($('login-error'), 'Diese Anmeldung darf die Technik-Seite nicht bedienen', false);
    return;
  }
  role = newRole;
  $('role').textContent = ROLE_TITLES[role] || role;
  document.body.classList.toggle('is-admin', isAdmin());
  $('login').hidden = true;
  $('logout').hidden = false;
  $('app').hidden = false;
  showDefaultPassword(reply);
  events.start();
  showTab('live');
}

window.addEventListener('kelvane:unauthorized', () => { if (role) showLogin(); });

$('login-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  say($('login-error'), '');
  try {
    const reply = await api('POST', '/api/login', { password: $('password').value });
    $('password').value = '';
    enter(reply);
  } catch (e) {
    say($('login-error'), e.message, false);
  }
});

$('logout').addEventListener('click', async () => {
  try {
    await api('POST', '/api/logout');
  } finally {
    showLogin();
  }
});

$('meter').addEventListener('change', (e) => events.setMeter(e.target.checked));

api('GET', '/api/me').then(enter).catch(() => showLogin());
