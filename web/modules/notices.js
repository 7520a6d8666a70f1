// The lines above the text: whether the service runs or pauses, what part of it runs now, and
// whether the chosen language gets the sermon's own text for want of a translation.

import { $, bilingual } from './dom.js';

const SCENES = {
  predigt: ['Predigt', 'Sermon', true], gebet: ['Gebet', 'Prayer', true],
  ansage: ['Ansage', 'Announcement', true], lesung: ['Lesung', 'Reading', true],
  lied: ['Lied', 'Song', false], fuerbitten: ['Fürbitten', 'Intercessions', false],
  pause: ['Pause', 'Break', false]
};

export function setNotice(text) {
  const n = $('notice');
  n.textContent = text || '';
  n.hidden = !text;
}

export function showLive(live) {
  setNotice(live ? '' : bilingual('Der Gottesdienst hat noch nicht begonnen', 'The service has not started yet'));
}

export function showPause() { setNotice(bilingual('Kurze Pause', 'Short break')); }

export function showScene(id) {
  const s = SCENES[id];
  if (!s) { $('scene').textContent = ''; return; }
  $('scene').textContent = s[2] ? bilingual(s[0], s[1]) : bilingual(s[0] + ' – keine Übersetzung', s[1] + ' – no translation');
}

const SOURCE_NAMES = { de: ['deutschen', 'German'], en: ['englischen', 'English'] };

// Said once above the lines while it lasts; gone when translations come.
export function showUntranslated(untranslated, source) {
  const n = $('untranslated');
  const names = SOURCE_NAMES[source] || SOURCE_NAMES.de;
  n.textContent = untranslated
    ? bilingual('Diese Sprache wird gerade nicht übersetzt – Sie lesen den ' + names[0] + ' Text.',
      'This language is not being translated right now – you are reading the ' + names[1] + ' text.')
    : '';
  n.hidden = !untranslated;
}
