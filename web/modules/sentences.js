// The read text: one list item a sentence, in the order of their numbers, at most 300.

import { $, el } from './dom.js';

export class SentenceList {
  constructor() {
    this.items = {};
    this.lastSeq = 0;
  }

  clear() {
    $('sentences').textContent = '';
    this.items = {};
    $('partial').textContent = '';
  }

  item(seq) {
    let li = this.items[seq];
    if (!li) {
      li = el('li');
      li.dataset.seq = seq;
      const list = $('sentences');
      // Keep the numbering order even when a translation arrives late.
      let after = null;
      for (let i = list.children.length - 1; i >= 0; i--) {
        if (Number(list.children[i].dataset.seq) < seq) { after = list.children[i]; break; }
      }
      if (after) after.after(li); else list.prepend(li);
      this.items[seq] = li;
      while (list.children.length > 300) { delete this.items[list.firstChild.dataset.seq]; list.removeChild(list.firstChild); }
    }
    return li;
  }

  show(m) {
    const li = this.item(m.seq);
    if (m.failed) {
      li.className = 'failed';
      li.textContent = '(Übersetzung nicht verfügbar / translation unavailable)';
    } else {
      li.className = '';
      li.textContent = m.text;
    }
    if (m.seq > this.lastSeq) this.lastSeq = m.seq;
    if (m.a !== undefined) li.dataset.at = m.a;
    li.scrollIntoView({ block: 'nearest' });
  }

  // A first translation stands until the final one comes.
  showProvisional(m) {
    const li = this.item(m.seq);
    if (li.className === 'provisional' || !li.textContent) { li.className = 'provisional'; li.textContent = m.text; }
  }

  markSpoken(seq) {
    const li = this.items[seq];
    if (li) li.classList.add('spoken');
  }
}
