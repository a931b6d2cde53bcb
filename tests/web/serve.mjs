// A static server for the browser build on 127.0.0.1, with the types a page needs (wasm above all).
// usage: node serve.mjs DIR [PORT]
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".png": "image/png", ".webmanifest": "application/manifest+json",
                ".ttf": "font/ttf" };

// Every answer is noted in `server.served` (path and bytes), for counting what a visit downloads.
export function serve(dir, port = 0) {
  const root = path.resolve(dir);
  const served = [];
  const server = http.createServer((req, res) => {
    let name;
    try { name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html"; }
    catch { res.writeHead(400); res.end(); return; }
    const file = path.resolve(root, name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404); res.end(); return;
    }
    served.push({ path: name, bytes: fs.statSync(file).size });
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
    fs.createReadStream(file).pipe(res);
  });
  server.served = served;
  return new Promise((resolve) => server.listen(port, "127.0.0.1", () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const server = await serve(process.argv[2] || "build-web", Number(process.argv[3] || 8080));
  console.log(`Velmora on http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
