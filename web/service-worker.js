// The page's service worker: after one visit the site comes from its cache, so that it loads
// and plays with no network, and a browser can install it as an app. The cache is named by the
// build (@SITE_VERSION@, a digest of the site's files, put in by the build): a new build is a
// new worker, which the browser installs at the next visit, taking the new files into a cache
// of their own and dropping the old one.
const kCache = 'fmnoise-@SITE_VERSION@';
const kFiles = ['./', 'index.html', 'page.js', 'fmnoise.js', 'fmnoise.wasm', 'sound.js',
  'favicon.svg', 'manifest.webmanifest'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== kCache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The site's own files from this build's cache, anything else from the network.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') {
    return;
  }
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((cached) => cached || fetch(event.request)));
});
