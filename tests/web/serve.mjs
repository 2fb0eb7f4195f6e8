// A static server of a folder on loopback, for the page in headless Chromium.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml', '.png': 'image/png',
};

// Resolves to the listening server; its files are at http://127.0.0.1:PORT/.
// Addresses that start with one of folders' keys ('test/') come from that folder.
export function serve(dir, folders = {}) {
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
    let from = dir;
    for (const [prefix, folder] of Object.entries(folders)) {
      if (name.startsWith(prefix)) {
        from = folder;
        name = name.slice(prefix.length);
      }
    }
    const file = path.join(from, name || 'index.html');
    if (!file.startsWith(from + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  // The offline test takes the network away by closing every connection.
  server.keepAliveTimeout = 1000;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}
