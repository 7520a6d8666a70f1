// The admin event socket /api/events: every message goes to the handlers of its "type";
// a lost connection is reopened with growing pauses, and a socket that stays silent
// longer than three ping intervals counts as lost.

const PING_TIMEOUT = 45000;

export class EventSocket {
  constructor(onMessage, onState) {
    this.onMessage = onMessage;
    this.onState = onState;
    this.socket = null;
    this.backoff = 1000;
    this.lastMessage = 0;
    this.wantMeter = false;
    this.stopped = true;
    this.timer = null;
    this.watchdog = null;
  }

  start() {
    this.stopped = false;
    this.open();
    if (!this.watchdog) {
      this.watchdog = setInterval(() => {
        if (this.socket && this.socket.readyState === WebSocket.OPEN && Date.now() - this.lastMessage > PING_TIMEOUT) {
          this.socket.close();
        }
      }, 5000);
    }
  }

  stop() {
    this.stopped = true;
    clearTimeout(this.timer);
    clearInterval(this.watchdog);
    this.watchdog = null;
    if (this.socket) this.socket.close();
    this.socket = null;
  }

  open() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const socket = new WebSocket(scheme + '//' + location.host + '/api/events');
    this.socket = socket;
    socket.addEventListener('open', () => {
      this.backoff = 1000;
      this.lastMessage = Date.now();
      this.onState(true);
      if (this.wantMeter) this.send({ type: 'meter', on: true });
    });
    socket.addEventListener('message', (event) => {
      this.lastMessage = Date.now();
      if (typeof event.data !== 'string') return;
      let message;
      try {
        message = JSON.parse(event.data);
      } catch {
        return;
      }
      if (message && typeof message.type === 'string') this.onMessage(message);
    });
    socket.addEventListener('close', () => {
      if (this.socket !== socket) return;
      this.onState(false);
      if (this.stopped) return;
      this.timer = setTimeout(() => this.open(), this.backoff);
      this.backoff = Math.min(this.backoff * 2, 15000);
    });
  }

  send(message) {
    if (this.socket && this.socket.readyState === WebSocket.OPEN) this.socket.send(JSON.stringify(message));
  }

  // Holds the input meter while the page shows it; the server releases it when the socket closes.
  setMeter(on) {
    this.wantMeter = on;
    this.send({ type: 'meter', on });
  }
}
