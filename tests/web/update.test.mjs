// A new build of the site, deployed where the last one was, behind a server that sends
// Last-Modified (as python3 -m http.server does), so that the browser's HTTP cache holds the
// last build's files as fresh: one reload finds the new build, which runs, whole, before a play
// has begun. In a browser
// (FMNOISE_ENGINE; tests/web/browser.mjs); run by make web-test in each engine.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { engine, launchBrowser, openPage, serveSite } from './browser.mjs';

const kSite = process.env.FMNOISE_SITE || 'build-web/site';
const kSource = new URL('../../web/', import.meta.url).pathname;
const kDayMs = 24 * 60 * 60 * 1000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The site in `folder` as the build would make it, with a mark of its own in its page, every
// file last modified at `modified`: the service worker written again by the build's own step.
function deploy(folder, mark, modified) {
  for (const name of fs.readdirSync(kSite)) {
    fs.copyFileSync(path.join(kSite, name), path.join(folder, name));
  }
  const page = path.join(folder, 'index.html');
  fs.writeFileSync(page, fs.readFileSync(page, 'utf8')
    .replace('<head>', `<head>\n<meta name="fmnoise-build" content="${mark}">`));
  const files = fs.readdirSync(folder).filter((name) => name !== 'service-worker.js')
    .map((name) => path.join(folder, name));
  execFileSync('cmake', [`-DSOURCE=${path.join(kSource, 'service-worker.js')}`,
    `-DOUTPUT=${path.join(folder, 'service-worker.js')}`, `-DFILES=${files.join('|')}`,
    '-P', path.join(kSource, 'site_version.cmake')]);
  for (const name of fs.readdirSync(folder)) {
    fs.utimesSync(path.join(folder, name), modified / 1000, modified / 1000);
  }
}

test(`a new build deployed behind Last-Modified runs, whole, after one reload, in ${engine}`, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fmnoise-deploy-'));
  deploy(folder, 'first', Date.now() - kDayMs);
  const site = await serveSite(folder);
  const browser = await launchBrowser();
  try {
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(site.url);
    await page.evaluate(async () => {
      await window.fmnoise.ready;
      await navigator.serviceWorker.ready;
    });
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    deploy(folder, 'second', Date.now());
    await page.reload();
    // The reload finds the new build, which takes over before a play begins: the page loads
    // again under it by itself.
    const mark = () => page.evaluate(() => document.querySelector('meta[name="fmnoise-build"]').content)
      .catch(() => 'loading');
    for (let tries = 0; (await mark()) !== 'second' && tries < 300; ++tries) {
      await sleep(100);
    }
    await page.evaluate(() => window.fmnoise.ready);
    const running = await page.evaluate(async () => {
      const names = (await caches.keys()).filter((name) => name.startsWith('fmnoise-'));
      const cached = await Promise.all(names.map(async (name) =>
        (await (await caches.open(name)).match('index.html')).text()));
      return {
        page: document.querySelector('meta[name="fmnoise-build"]').content,
        caches: cached.map((text) => text.match(/name="fmnoise-build" content="(\w+)"/)[1]),
      };
    });
    // The page is the second build's, and so is every file kept for it.
    assert.deepEqual(running, { page: 'second', caches: ['second'] });
    const sw = fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8');
    const build = sw.match(/const kBuild = '(\w+)'/)[1];
    assert.deepEqual(await page.evaluate(() => caches.keys()), [`fmnoise-${build}`]);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    await browser.close();
    site.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
