// Before the service, which offered languages the phones will read as a translation without
// the LLM service: those the model on this computer writes, those it would write once
// downloaded, and those only the key and the network translate (else the readers get the
// marked source text); while the service runs, those that get the marked text right now.

import { $, clear, el } from './api.js';

const GROUPS = [
  ['installed', 'Übersetzt auf diesem Computer'],
  ['downloadable', 'Auf diesem Computer, sobald das Modell geladen ist'],
  ['unsupported', 'Nur mit Claude-Schlüssel und Netz, sonst nur der markierte Ausgangstext']
];

// `rows`: the status's languages (the source has no `onDevice`); `live`: a service runs.
export function offlineLanguageGroups(rows, live) {
  const name = (row) => (row.name || row.code) + ' (' + row.code + ')';
  const groups = [];
  for (const [state, title] of GROUPS) {
    const names = rows.filter((row) => row.onDevice === state).map(name);
    if (names.length) groups.push({ state, title, names });
  }
  const marked = live ? rows.filter((row) => row.translated === false).map(name) : [];
  if (marked.length) groups.push({ state: 'marked', title: 'Zeigen gerade nur den markierten Ausgangstext', names: marked });
  return groups;
}

export function showOfflineLanguages(status) {
  const list = $('ondevice-languages');
  if (!list) return;
  clear(list);
  for (const group of offlineLanguageGroups((status && status.languages) || [], !!(status && status.live))) {
    const li = el('li');
    li.appendChild(el('strong', '', group.title + ': '));
    li.appendChild(el('span', '', group.names.join(', ')));
    li.dataset.state = group.state;
    list.appendChild(li);
  }
}
