// A static server for the browser build on 127.0.0.1, with the types a page needs (wasm above all).
// With { gzip: true } it answers as a real host does, each file gzip -9 (made once, kept in memory)
// to a browser that accepts it.
// usage: node serve.mjs DIR [PORT]
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".png": "image/png", ".webmanifest": "application/manifest+json",
                ".ttf": "font/ttf", ".json": "application/json" };

// Every answer is noted in `server.served` (path and bytes of the file), for counting what a visit
// downloads; `server.hold(name, fn)` lets a test stand in for a file's answer (fn(req, res) answers,
// or returns false to let the file go as usual).
export function serve(dir, port = 0, { gzip = false } = {}) {
  const root = path.resolve(dir);
  const served = [];
  const packed = new Map();
  const holds = new Map();
  const server = http.createServer((req, res) => {
    let name;
    try { name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html"; }
    catch { res.writeHead(400); res.end(); return; }
    const held = holds.get(name);
    if (held && held(req, res) !== false) return;
    const file = path.resolve(root, name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404); res.end(); return;
    }
    served.push({ path: name, bytes: fs.statSync(file).size });
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" };
    if (gzip && /\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
      const stamp = fs.statSync(file).mtimeMs;
      let p = packed.get(file);
      if (!p || p.stamp !== stamp) packed.set(file, p = { stamp, bytes: zlib.gzipSync(fs.readFileSync(file), { level: 9 }) });
      res.writeHead(200, { ...headers, "Content-Encoding": "gzip", "Content-Length": p.bytes.length });
      res.end(p.bytes);
      return;
    }
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  server.served = served;
  server.hold = (name, fn) => { if (fn) holds.set(name, fn); else holds.delete(name); };
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const server = await serve(process.argv[2] || "build-web", Number(process.argv[3] || 8080), { gzip: true });
  console.log(`Velmora on http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
