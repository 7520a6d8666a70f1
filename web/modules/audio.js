// Listening: the language's HLS stream, through the bundled HLS player where the browser has
// no native HLS. A stream that fails is tried again after 3 s while the listener still wants it.

import { $ } from './dom.js';

export class AudioPlayer {
  // `playlist` gives the address of the current language's stream.
  constructor(playlist) {
    this.playlist = playlist;
    this.available = false;
    this.playing = false;
    this.hls = null;
  }

  setAvailable(available) {
    this.available = !!available;
    $('listen').hidden = !this.available;
    if (!this.available) this.stop();
  }

  start() {
    const player = $('player');
    const Hls = globalThis.Hls;
    this.playing = true;
    $('listen').classList.add('playing');
    if (Hls && Hls.isSupported()) {
      this.hls = new Hls({ liveSyncDurationCount: 2 });
      this.hls.on(Hls.Events.ERROR, (ev, data) => {
        if (data && data.fatal && this.playing) { this.stop(); setTimeout(() => this.start(), 3000); }
      });
      this.hls.loadSource(this.playlist());
      this.hls.attachMedia(player);
    } else {
      player.src = this.playlist();
      player.onerror = () => { if (this.playing) { this.stop(); setTimeout(() => this.start(), 3000); } };
    }
    const p = player.play();
    if (p && p.catch) p.catch(() => { /* needs a tap on some phones */ });
  }

  stop() {
    const player = $('player');
    this.playing = false;
    $('listen').classList.remove('playing');
    if (this.hls) { this.hls.destroy(); this.hls = null; }
    player.pause();
    player.removeAttribute('src');
  }

  toggle() { if (this.playing) this.stop(); else this.start(); }
}
