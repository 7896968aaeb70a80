// The web page in a real browser, for the page's tests and bench/web-page: the site served by
// python3 -m http.server on this machine's loopback, and a browser of one of three engines with
// a fresh profile, its sound played to a PulseAudio server of its own (a null sink), as a
// desktop's would be:
//   chromium  Debian's Chromium, headless, driven by puppeteer-core over the DevTools protocol
//   firefox   Debian's firefox-esr, headless, driven by puppeteer-core over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser under an Xvfb of its own, driven over WebDriver by
//             WebKitWebDriver (tests/web/webdriver.mjs gives its pages puppeteer's Page calls)
// The engine is launchBrowser's `engine`, by default FMNOISE_ENGINE (chromium when unset); a
// page test file reads `engine` to name what it runs in, and `engineLacks` for what a driver
// cannot do. The browsers are the first of each engine's names on PATH, or FMNOISE_CHROMIUM,
// FMNOISE_FIREFOX, FMNOISE_MINIBROWSER. The site is FMNOISE_SITE (build-web/site by default).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { webDriverSession } from './webdriver.mjs';

export const kEngines = ['chromium', 'firefox', 'webkit'];
export const engine = process.env.FMNOISE_ENGINE || 'chromium';
if (!kEngines.includes(engine)) {
  throw new Error(`FMNOISE_ENGINE=${engine}: not an engine (${kEngines.join(', ')})`);
}

// What a driver cannot do in an engine, by the engine: tests leave that part out there and say
// so. touchScreen: a viewport that is a touch screen (pointer: coarse); touchTaps: taps that
// are a touch's (WebKit's driver taps with a mouse); hiddenTab: a tab put behind another, hidden;
// ctrlClear, shiftTab: Ctrl with the keypad's 5 without NumLock, and Shift+Tab (WebKitGTK makes
// the driver's an 'Unidentified' key); wholeKeyboard: every key of the PC's keyboard with every
// modifier, by the key's code (WebDriver's classic key values name few of them). And what an engine itself lacks: soundBesideMainThread,
// messages between a worker and an audio worklet that a busy main thread does not hold up
// (WebKit's go through it).
const kLacks = {
  chromium: [],
  firefox: ['touchScreen'],
  webkit: ['touchScreen', 'touchTaps', 'hiddenTab', 'ctrlClear', 'shiftTab', 'wholeKeyboard',
    'soundBesideMainThread'],
};
export const engineLacks = (what, of = engine) => kLacks[of].includes(what);

// The keys a driver has no way to type, by puppeteer's names: WebDriver BiDi's key values have
// none for PrtSc and Scroll Lock, and its keypad's digits and point are NumLock's (the PC's
// table has the keypad with NumLock off).
const kUntypable = {
  chromium: [],
  firefox: ['PrintScreen', 'ScrollLock', 'NumpadDecimal',
    ...Array.from({ length: 10 }, (_, digit) => `Numpad${digit}`)],
  webkit: [],
};
export const driverCannotType = (key, of = engine) => kUntypable[of].includes(key);

// A key by puppeteer's name as the engine's driver must be given it: over WebDriver BiDi the
// main Enter is WebDriver's Return (puppeteer's Enter is the keypad's), the space bar and the
// quote key their characters (puppeteer gives the quote key's shifted one).
const kDriverKeys = {
  chromium: {},
  firefox: { Enter: '\uE006', NumpadEnter: '\uE007', Space: ' ', Quote: "'" },
  webkit: {},
};
export const driverKey = (key, of = engine) => kDriverKeys[of][key] ?? key;

const kServerStartMs = 10000;
const kPollMs = 50;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The first of `names` that is an executable file in one of `folders`.
function findProgram(names, folders = (process.env.PATH || '').split(path.delimiter)) {
  for (const folder of folders) {
    for (const name of names) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// Each engine's browser: the setting that names it, else where Debian puts it.
const kBrowsers = {
  chromium: { setting: 'FMNOISE_CHROMIUM', find: () => findProgram(['chromium', 'chromium-browser', 'google-chrome']) },
  firefox: { setting: 'FMNOISE_FIREFOX', find: () => findProgram(['firefox-esr', 'firefox']) },
  // WebKitGTK's own test browser, in its library's folder (libwebkit2gtk-4.1-0).
  webkit: {
    setting: 'FMNOISE_MINIBROWSER',
    find: () => findProgram(['MiniBrowser'], fs.readdirSync('/usr/lib', { withFileTypes: true })
      .filter((entry) => entry.isDirectory())
      .flatMap((entry) => ['webkit2gtk-4.1', 'webkitgtk-6.0', 'webkit2gtk-4.0']
        .map((name) => path.join('/usr/lib', entry.name, name)))),
  },
};

export function findBrowser(of = engine) {
  const { setting, find } = kBrowsers[of];
  const found = process.env[setting] || find();
  if (!found) {
    throw new Error(`no browser for ${of} (scripts/install-deps page installs it); set ${setting}`);
  }
  return found;
}

// Kept for the callers that name Chromium.
export const findChromium = () => findBrowser('chromium');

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

// Waits until `ready()` holds, `ms` at most, saying `what` did not start otherwise.
async function waitUntil(ready, what, ms = kServerStartMs) {
  for (const started = Date.now(); !ready();) {
    if (Date.now() - started > ms) {
      throw new Error(`${what} did not start within ${ms} ms`);
    }
    await sleep(kPollMs);
  }
}

// A PulseAudio server of the browser's own in `folder`, its default sink a null sink at 48 kHz
// (the sound of the page, heard by no one): the environment a client of it needs, and its
// process.
async function startSoundServer(folder) {
  const dir = path.join(folder, 'sound');
  fs.mkdirSync(dir, { mode: 0o700 });
  const socket = path.join(dir, 'native');
  const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1',
    '--use-pid-file=no', '--disable-shm', `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    '--load=module-null-sink sink_name=fmnoise rate=48000'],
  { env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir }, stdio: 'ignore' });
  let exited = false;
  server.on('exit', () => {
    exited = true;
  });
  await waitUntil(() => exited || fs.existsSync(socket), 'the PulseAudio server');
  if (exited) {
    throw new Error('the PulseAudio server stopped at once');
  }
  return { env: { PULSE_SERVER: `unix:${socket}` }, process: server };
}

// An X server of the browser's own (WebKitGTK's browser has no headless mode): its display.
async function startDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  let display = '';
  server.stdout.on('data', (chunk) => {
    display += chunk;
  });
  let exited = false;
  server.on('exit', () => {
    exited = true;
  });
  await waitUntil(() => exited || display.includes('\n'), 'Xvfb');
  if (exited) {
    throw new Error('Xvfb stopped at once');
  }
  return { env: { DISPLAY: `:${display.trim()}` }, process: server };
}

// A free TCP port of the loopback (for a driver that must be told one).
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const kLaunch = {
  chromium: async ({ profile, env, downloads }) => {
    const args = [
      '--headless', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
      `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox refuses to run as root.
    if (process.getuid?.() === 0) {
      args.push('--no-sandbox');
    }
    const browser = await puppeteer.launch({ executablePath: findBrowser('chromium'), headless: true,
      args, env, protocolTimeout: 300000 });
    if (downloads) {
      const session = await browser.target().createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    }
    return { browser, pid: browser.process().pid };
  },
  firefox: async ({ env, downloads }) => {
    const prefs = {
      // Firefox's own traffic (updates, telemetry, safe browsing) goes nowhere here.
      'app.update.enabled': false,
      'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false,
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
    };
    if (downloads) {
      // Saved without a question, and without the downloads panel that Firefox opens at each.
      Object.assign(prefs, { 'browser.download.folderList': 2, 'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.alwaysOpenPanel': false, 'browser.download.panel.shown': true });
    }
    const browser = await puppeteer.launch({ browser: 'firefox', executablePath: findBrowser('firefox'),
      headless: true, env, extraPrefsFirefox: prefs, protocolTimeout: 60000 });
    return { browser, pid: browser.process().pid };
  },
  webkit: async ({ profile, env, downloads, stoppers }) => {
    const display = await startDisplay();
    stoppers.push(() => display.process.kill());
    const port = await freePort();
    // The browser's data, cache and settings in the fresh profile; its downloads where asked.
    const home = { HOME: profile, XDG_DATA_HOME: path.join(profile, 'data'),
      XDG_CACHE_HOME: path.join(profile, 'cache'), XDG_CONFIG_HOME: path.join(profile, 'config') };
    if (downloads) {
      fs.mkdirSync(home.XDG_CONFIG_HOME);
      fs.writeFileSync(path.join(home.XDG_CONFIG_HOME, 'user-dirs.dirs'),
        `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    }
    const driver = spawn('WebKitWebDriver', [`--port=${port}`],
      { env: { ...env, ...display.env, ...home }, stdio: 'ignore' });
    stoppers.push(() => driver.kill());
    const browser = await webDriverSession(`http://127.0.0.1:${port}`, {
      'webkitgtk:browserOptions': { binary: findBrowser('webkit'), args: ['--automation'] },
    });
    return { browser, pid: driver.pid };
  },
};

// A browser of that engine: { engine, browser (puppeteer's, or the WebDriver one), pid (the
// root of its processes), close }. sound: false gives it no sound server to play to, as on a
// machine without one. downloads: a folder the page's downloads are saved in.
export async function launchBrowser({ engine: of = engine, sound = true, downloads = null } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `fmnoise-${of}-`));
  const stoppers = [];
  const close = async (browser) => {
    await browser?.close().catch(() => {});
    for (const stop of stoppers.reverse()) {
      stop();
    }
    fs.rmSync(profile, { recursive: true, force: true });
  };
  try {
    const env = { ...process.env };
    if (sound) {
      const server = await startSoundServer(profile);
      stoppers.push(() => server.process.kill());
      Object.assign(env, server.env);
    } else {
      // A server that is not there, and no desktop's to fall back to.
      env.PULSE_SERVER = `unix:${path.join(profile, 'no-sound-server')}`;
    }
    const { browser, pid } = await kLaunch[of]({ profile, env, downloads, stoppers });
    return { engine: of, browser, pid, close: () => close(browser) };
  } catch (error) {
    await close(null);
    throw error;
  }
}

// A new page of the site at `url`, with everything that went wrong on it collected in
// `problems`: console errors, uncaught exceptions, failed requests and requests for anything
// but the site's own files.
export async function openPage(browser, url, viewport = { width: 1024, height: 800 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const problems = [];
  page.collectProblems?.(problems);
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console error: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('requestfailed', (request) => {
    // A load cut short by the next is none: Firefox reports what a reload leaves unfinished as
    // NS_BINDING_ABORTED, NS_ERROR_ABORT, or, for the module it was compiling as it came,
    // NS_BASE_STREAM_CLOSED.
    const error = request.failure()?.errorText ?? '';
    if (!/ABORT|NS_BASE_STREAM_CLOSED/.test(error)) {
      problems.push(`request failed: ${request.url()} (${error})`);
    }
  });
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
