// The few DOM helpers every part of the visitor page uses. Every text from the server goes
// into the page as text, never as HTML.

export const $ = (id) => document.getElementById(id);

export function el(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function bilingual(de, en) { return de + ' · ' + en; }
