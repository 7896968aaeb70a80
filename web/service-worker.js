// The page's service worker: after one visit the site comes from its cache, so that it loads
// and plays with no network, and a browser can install it as an app.
//
// A build's files (kFiles, each with its SHA-256 digest, put in by web/site_version.cmake) go
// into a cache of the build's own (kBuild, a digest of them all) only whole and exact: each
// is fetched from the network past the browser's HTTP cache, whose copy of a file may be the
// last build's (a server that sends Last-Modified lets it keep one), and checked against its
// digest; a file that is not this build's (a site half deployed) fails the install, and the
// build before stays. A new build installs beside the running one and waits; a page that finds
// it (web/page.js) asks it to take over before it has begun to play, and loads again under it,
// when no other page of the site is open, so that a page's files all come from one build.
// (Taking over within the load of a page cannot be: a worker activates only once the running
// one has answered the load.)
const kBuild = '@SITE_VERSION@';
const kCache = `fmnoise-${kBuild}`;
const kFiles = {@SITE_FILES@
};

const hex = (buffer) => Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    await Promise.all(Object.entries(kFiles).map(async ([name, digest]) => {
      const response = await fetch(name, { cache: 'no-store' });
      if (!response.ok) {
        throw new Error(`${name}: HTTP ${response.status}`);
      }
      if (hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) !== digest) {
        throw new Error(`${name} is not of build ${kBuild}`);
      }
      await cache.put(name, response);
    }));
  })().catch(async (error) => {
    await caches.delete(kCache);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== kCache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// A page that has not begun to play asks the new build to take over: it does when that page
// is the site's only one.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') {
    event.waitUntil(self.clients.matchAll({ type: 'window', includeUncontrolled: true })
      .then((pages) => pages.length <= 1 && self.skipWaiting()));
  }
});

// The site's own files from this build's cache (its folder is index.html), anything else from
// the network.
const own = async (url) => {
  const name = new URL(url).pathname.slice(new URL(self.registration.scope).pathname.length) ||
    'index.html';
  const cached = name in kFiles ? await caches.open(kCache).then((cache) => cache.match(name)) : null;
  return cached || fetch(url);
};

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) {
    return;
  }
  event.respondWith(own(request.url));
});
