// Requests to the admin API and the few DOM helpers every section uses. Every text that
// comes from the server is put into the page with textContent, never as HTML.

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

const FALLBACK = {
  401: 'Anmeldung nötig',
  403: 'Keine Berechtigung',
  404: 'Nicht gefunden',
  413: 'Zu groß',
  503: 'Dienst nicht verfügbar'
};

async function errorText(response) {
  try {
    const body = await response.json();
    if (body && body.error && typeof body.error.message === 'string' && body.error.message) {
      return body.error.message;
    }
  } catch {
    // an empty or non-JSON error body: the status speaks for itself
  }
  return FALLBACK[response.status] || ('Fehler ' + response.status);
}

// JSON request; resolves with the parsed reply, rejects with an ApiError carrying the
// server's German text. A 401 also tells the page to show the login again.
export async function api(method, path, body) {
  const options = { method, cache: 'no-store', credentials: 'same-origin', headers: {} };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = typeof body === 'string' ? body : JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, options);
  } catch {
    throw new ApiError(0, 'Server nicht erreichbar');
  }
  if (!response.ok) {
    const error = new ApiError(response.status, await errorText(response));
    if (response.status === 401) window.dispatchEvent(new CustomEvent('kelvane:unauthorized'));
    throw error;
  }
  const text = await response.text();
  return text ? JSON.parse(text) : null;
}

export const $ = (id) => document.getElementById(id);

export function el(tag, cls, text) {
  const node = document.createElement(tag);
  if (cls) node.className = cls;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

// Shows a result line; `ok` false marks it as an error.
export function say(node, text, ok) {
  node.textContent = text || '';
  node.classList.toggle('error', ok === false);
  node.classList.toggle('ok', ok === true);
}

export function clear(node) {
  node.textContent = '';
}

export function formatTime(seconds) {
  const d = new Date(seconds * 1000);
  return d.toLocaleTimeString('de-DE', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
}

export function formatDuration(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const two = (n) => String(n).padStart(2, '0');
  return (h ? h + ':' + two(m) : String(m)) + ':' + two(s % 60);
}
