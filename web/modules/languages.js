// The language chooser: every language the service offers, the source language first.

import { $, el } from './dom.js';

const NAMES = { de: ['Deutsch', 'German'], en: ['English', 'English'] };

export function showChooser(rows, choose) {
  const list = $('languages');
  list.textContent = '';
  rows.forEach((row) => {
    const li = el('li');
    const b = el('button');
    b.type = 'button';
    b.dir = row.rtl ? 'rtl' : 'ltr';
    b.appendChild(document.createTextNode(row.name || row.code));
    if (row.english && row.english !== row.name) b.appendChild(el('small', '', row.english));
    b.addEventListener('click', () => { choose(row); });
    li.appendChild(b);
    list.appendChild(li);
  });
  $('chooser').hidden = false;
  $('reader').hidden = true;
}

// Calls `then` with the rows once the session answers; asks again every 3 s until it does.
export function loadLanguages(then) {
  fetch('/api/session', { cache: 'no-store' }).then((r) => r.json()).then((s) => {
    const rows = [];
    const source = s.source || 'de';
    const names = NAMES[source] || [source, source];
    rows.push({ code: source, name: names[0], english: names[1], rtl: false });
    // Every offered language, running or not: the first reader of one starts its text.
    (s.languages || []).forEach((l) => {
      if (l.code !== source) rows.push({ code: l.code, name: l.name, rtl: !!l.rtl });
    });
    then(rows);
  }).catch(() => { setTimeout(() => { loadLanguages(then); }, 3000); });
}
