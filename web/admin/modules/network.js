// Where the phones reach this server, and the reload of every visitor page.

import { $, api, clear, el, say } from './api.js';

export class NetworkView {
  constructor() {
    $('addresses-refresh').addEventListener('click', () => this.load());
    $('visitors-reload').addEventListener('click', () => this.reloadVisitors());
  }

  async load() {
    const list = $('addresses');
    try {
      const reply = await api('GET', '/api/network/addresses');
      clear(list);
      const port = reply.port;
      for (const a of reply.addresses || []) {
        const url = 'http://' + a.address + (port === 80 ? '' : ':' + port) + '/';
        const li = el('li');
        li.appendChild(el('span', 'address', url));
        li.appendChild(el('span', 'muted', a.interface + (a.private ? '' : ' · nicht privat')));
        list.appendChild(li);
      }
      if (!(reply.addresses || []).length) list.appendChild(el('li', 'muted', 'Kein Netzwerk gefunden'));
    } catch (e) {
      clear(list);
      list.appendChild(el('li', 'error', e.message));
    }
  }

  async reloadVisitors() {
    const message = $('visitors-message');
    try {
      const reply = await api('POST', '/api/visitors/reload');
      say(message, (reply && typeof reply.visitors === 'number' ? reply.visitors : 0) + ' Besucherseiten neu geladen', true);
    } catch (e) {
      say(message, e.message, false);
    }
  }
}
