// Bun's built-in WebSocket server (publish/subscribe on uWebSockets) doing the visitor
// broadcast: /ws?lang=<code> subscribes to the language's topic and gets a hello; every
// line on stdin {"cmd":"translation","seq":N,"language":L,"text":T} is published to L's
// readers as the frame our server sends for it.
const port = Number(process.argv[2]);
const server = Bun.serve({
  port,
  hostname: "127.0.0.1",
  fetch(req, server) {
    const lang = new URL(req.url).searchParams.get("lang") || "de";
    if (server.upgrade(req, { data: { lang } })) return;
    return new Response("", { status: 404 });
  },
  websocket: {
    idleTimeout: 120,
    sendPings: false,
    open(ws) {
      ws.subscribe(ws.data.lang);
      ws.send(JSON.stringify({ audio: false, boot: "00000000", build: "bench", listeners: 0, live: true,
                               scene: "predigt", seq: 0, source: "de", type: "hello" }));
      ws.send(JSON.stringify({ sentences: [], type: "backlog" }));
    },
    message() {},
  },
});
console.log(JSON.stringify({ port: server.port }));
let pending = "";
for await (const chunk of Bun.stdin.stream()) {
  pending += new TextDecoder().decode(chunk);
  let nl;
  while ((nl = pending.indexOf("\n")) >= 0) {
    const line = pending.slice(0, nl);
    pending = pending.slice(nl + 1);
    if (!line) continue;
    const c = JSON.parse(line);
    if (c.cmd !== "translation") continue;
    server.publish(c.language, JSON.stringify({ seq: c.seq, t: Date.now() / 1000, text: c.text, type: "sentence" }));
  }
}
server.stop(true);
