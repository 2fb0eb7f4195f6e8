// The page's service worker: keeps the game's files, so that the game also
// starts with the network gone once it was played. Every request goes to the
// network first, so an updated game is used as soon as it is reachable; the
// kept copy answers only when the network does not.
'use strict';

const kCache = 'sternhatz-2d';
const kFiles = ['./', 'index.html', 'shell.js', 'touch.js', 'replay.js', 'sound-worklet.js',
  'game.js', 'game.wasm', 'game.data', 'manifest.webmanifest', 'icon.svg', 'icon-180.png',
  'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(request, copy));
    }
    return response;
  }, () => caches.open(kCache).then(async (cache) => {
    // The page's options are in its address: any of them finds the kept page.
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    if (request.mode === 'navigate') return (await cache.match('index.html')) || Response.error();
    return Response.error();
  })));
});
