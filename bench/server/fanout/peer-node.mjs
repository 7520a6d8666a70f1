// Node.js with the `ws` package doing the visitor broadcast: phones grouped by language, the
// message made once per event and sent to each reader of its language. Same stdin commands
// as peer-bun.js.
import { createInterface } from "node:readline";
import { WebSocketServer } from "ws";

const port = Number(process.argv[2]);
const readers = new Map();
const wss = new WebSocketServer({ host: "127.0.0.1", port, perMessageDeflate: false, clientTracking: false });
wss.on("connection", (ws, req) => {
  const lang = new URL(req.url, "http://x").searchParams.get("lang") || "de";
  if (!readers.has(lang)) readers.set(lang, new Set());
  readers.get(lang).add(ws);
  ws.on("close", () => readers.get(lang).delete(ws));
  ws.on("error", () => {});
  ws.send(JSON.stringify({ audio: false, boot: "00000000", build: "bench", listeners: 0, live: true,
                           scene: "predigt", seq: 0, source: "de", type: "hello" }));
  ws.send(JSON.stringify({ sentences: [], type: "backlog" }));
});
wss.on("listening", () => console.log(JSON.stringify({ port: wss.address().port })));
const lines = createInterface({ input: process.stdin });
lines.on("line", (line) => {
  if (!line) return;
  const c = JSON.parse(line);
  if (c.cmd !== "translation") return;
  const text = JSON.stringify({ seq: c.seq, t: Date.now() / 1000, text: c.text, type: "sentence" });
  for (const ws of readers.get(c.language) ?? []) ws.send(text);
});
lines.on("close", () => process.exit(0));
