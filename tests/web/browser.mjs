// The web page in a real browser, for the page's tests and bench/web-page: the site served by
// python3 -m http.server on this machine's loopback, and the system's Chromium, headless, with a
// fresh profile, driven by puppeteer-core.
//
// Chromium is FMNOISE_CHROMIUM, or the first of chromium, chromium-browser, google-chrome on
// PATH. The site is FMNOISE_SITE (build-web/site by default).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const kBrowserNames = ['chromium', 'chromium-browser', 'google-chrome'];

export function findChromium() {
  if (process.env.FMNOISE_CHROMIUM) {
    return process.env.FMNOISE_CHROMIUM;
  }
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of kBrowserNames) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error(`no Chromium on PATH (${kBrowserNames.join(', ')}); set FMNOISE_CHROMIUM`);
}

// The site on a static server: its address and a way to stop it.
export async function serveSite(site = process.env.FMNOISE_SITE || 'build-web/site') {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    throw new Error(`${site}: no site there (make web)`);
  }
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
    '--directory', site], { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const match = said.match(/port (\d+)/);
      if (match) {
        resolve(Number(match[1]));
      }
    });
    server.on('exit', (code) => reject(new Error(`the static server stopped (${code})`)));
  });
  server.stderr.resume();  // its request log
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill() };
}

export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fmnoise-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new page of the site at `url`, with everything that went wrong on it collected in
// `problems`: console errors, uncaught exceptions, failed requests and requests for anything
// but the site's own files.
export async function openPage(browser, url, viewport = { width: 1024, height: 800 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console error: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('request', (request) => {
    if (!request.url().startsWith(url) && !request.url().startsWith('blob:')) {
      problems.push(`request outside the site: ${request.url()}`);
    }
  });
  page.on('response', (response) => {
    if (response.status() >= 400) {
      problems.push(`HTTP ${response.status()}: ${response.url()}`);
    }
  });
  return { page, problems };
}
