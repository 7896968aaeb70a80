// A browser driven over W3C WebDriver (the classic HTTP protocol), for an engine whose driver
// speaks nothing else (WebKitGTK's WebKitWebDriver): a session, and pages that answer the part
// of puppeteer's Page that the page's tests and bench/web-page use, so that one test runs in
// every engine. Each page is a window of the session of its own (the session's first window is
// kept blank, so that closing the last page leaves the session); every command switches to its
// window first.
//
// What classic WebDriver cannot see is collected in the page itself: uncaught errors, rejected
// promises and console.error from the moment a load ends (an error while the page's scripts
// first run shows as the page never getting ready), and every resource the document fetched.
// They reach the page's `problems` with the result of each evaluate.
import fs from 'node:fs';

const kDriverStartMs = 10000;
const kScriptTimeoutMs = 60000;
const kPollMs = 50;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Puppeteer's key names as WebDriver's key values (the spec's table of normalised keys); a
// printable key is its character.
const kKeys = {
  Backspace: '\uE003', Tab: '\uE004', Clear: '\uE005', Enter: '\uE007', Shift: '\uE008',
  Control: '\uE009', Alt: '\uE00A', Pause: '\uE00B', Escape: '\uE00C', Space: ' ',
  PageUp: '\uE00E', PageDown: '\uE00F', End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012',
  ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Insert: '\uE016',
  Delete: '\uE017', Meta: '\uE03D', BracketLeft: '[', BracketRight: ']', Backslash: '\\',
  Minus: '-', Equal: '=', Semicolon: ';', Quote: "'", Comma: ',', Period: '.', Slash: '/',
  Backquote: '`',
};
for (let n = 1; n <= 12; ++n) {
  kKeys[`F${n}`] = String.fromCharCode(0xE031 + n - 1);
}
const keyValue = (key) => kKeys[key] ?? (/^Digit\d$/.test(key) ? key.slice(5) : key);

// Installed in the page after every load: what went wrong there, for the test to read.
const kCollector = `if (!window.__problems) {
  window.__problems = [];
  const site = location.origin + '/';
  const seen = new Set();
  window.addEventListener('error', (event) => window.__problems.push('uncaught: ' + event.message));
  window.addEventListener('unhandledrejection', (event) =>
    window.__problems.push('uncaught: ' + (event.reason && event.reason.message || event.reason)));
  const error = console.error.bind(console);
  console.error = (...args) => { window.__problems.push('console error: ' + args.join(' ')); error(...args); };
  window.__outside = () => performance.getEntriesByType('resource').map((entry) => entry.name)
    .filter((name) => !name.startsWith(site) && !name.startsWith('blob:') && !seen.has(name) && seen.add(name))
    .map((name) => 'request outside the site: ' + name);
}`;

// A session of the driver at `url` (the driver's own address) with those capabilities.
export async function webDriverSession(url, capabilities) {
  const send = async (method, path, body) => {
    const response = await fetch(`${url}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value !== null && typeof value === 'object' && typeof value.error === 'string') {
      throw new Error(`WebDriver ${method} ${path}: ${value.error}: ${value.message}`);
    }
    return value;
  };
  let created = null;
  for (const started = Date.now(); created === null;) {
    try {
      created = await send('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    } catch (error) {
      if (!/fetch failed|ECONNREFUSED/.test(String(error.cause ?? error.message)) ||
          Date.now() - started > kDriverStartMs) {
        throw error;
      }
      await sleep(kPollMs);
    }
  }
  const session = (method, path = '', body = undefined) =>
    send(method, `/session/${created.sessionId}${path}`, body);
  await session('POST', '/timeouts', { script: kScriptTimeoutMs, pageLoad: 60000 });
  return new WebDriverBrowser(session, await session('GET', '/window'));
}

// The session's commands go one window's at a time: each page's commands run in its window,
// after those of any other page, so that two pages driven at once never cross.
class WebDriverBrowser {
  #session;
  #home;  // the session's first window, kept blank
  #current;
  #queue = Promise.resolve();

  constructor(session, firstWindow) {
    this.#session = session;
    this.#home = firstWindow;
    this.#current = firstWindow;
  }

  // commands(session) in the window `handle`, once the commands before it are done.
  inWindow(handle, commands) {
    const run = this.#queue.then(async () => {
      if (this.#current !== handle) {
        await this.#session('POST', '/window', { handle });
        this.#current = handle;
      }
      return commands(this.#session);
    });
    this.#queue = run.catch(() => {});
    return run;
  }

  async newPage() {
    const { handle } = await this.inWindow(this.#home,
      (session) => session('POST', '/window/new', { type: 'window' }));
    return new WebDriverPage(this, handle);
  }

  // After a window is closed the session has no current one until it is told another.
  closed() {
    this.#current = null;
  }

  close() {
    return this.#session('DELETE').catch(() => {});
  }
}

class WebDriverPage {
  #browser;
  #handle;
  #problems = [];  // what openPage collects: the page's own list
  #site = null;

  constructor(browser, handle) {
    this.#browser = browser;
    this.#handle = handle;
    this.keyboard = {
      down: (key) => this.#keys([{ type: 'keyDown', value: keyValue(key) }]),
      up: (key) => this.#keys([{ type: 'keyUp', value: keyValue(key) }]),
      press: (key) => this.#keys([{ type: 'keyDown', value: keyValue(key) },
        { type: 'keyUp', value: keyValue(key) }]),
    };
    // The mouse at a point of the viewport, in CSS pixels, as puppeteer's page.mouse.
    let at = { x: 0, y: 0 };
    const mouse = async (actions) => {
      await this.#run((session) => session('POST', '/actions', { actions: [{ type: 'pointer',
        id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] }));
      await this.#settled();
    };
    const moves = (x, y, steps) => Array.from({ length: steps }, (_, i) => ({ type: 'pointerMove',
      origin: 'viewport', x: Math.round(at.x + ((x - at.x) * (i + 1)) / steps),
      y: Math.round(at.y + ((y - at.y) * (i + 1)) / steps) }));
    this.mouse = {
      move: async (x, y, { steps = 1 } = {}) => {
        const actions = moves(x, y, steps);
        at = { x, y };
        await mouse(actions);
      },
      down: () => mouse([{ type: 'pointerDown', button: 0 }]),
      up: () => mouse([{ type: 'pointerUp', button: 0 }]),
      click: async (x, y) => {
        const actions = [...moves(x, y, 1), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
        at = { x, y };
        await mouse(actions);
      },
    };
  }

  // The list that openPage gives as problems.
  collectProblems(problems) {
    this.#problems = problems;
  }

  #run(commands) {
    return this.#browser.inWindow(this.#handle, commands);
  }

  async #keys(keyActions) {
    await this.#run((session) => session('POST', '/actions',
      { actions: [{ type: 'key', id: 'keyboard', actions: keyActions }] }));
    await this.#settled();
  }

  setViewport({ width, height }) {
    // The window's frame and toolbar take some of its size: the window is made larger by what
    // they take.
    return this.#run(async (session) => {
      await session('POST', '/window/rect', { width, height });
      const inner = await session('POST', '/execute/sync',
        { script: 'return [innerWidth, innerHeight]', args: [] });
      if (inner[0] !== width || inner[1] !== height) {
        await session('POST', '/window/rect', { width: 2 * width - inner[0], height: 2 * height - inner[1] });
      }
    });
  }

  goto(url) {
    this.#site = new URL(url).origin;
    return this.#run(async (session) => {
      await session('POST', '/url', { url });
      await session('POST', '/execute/sync', { script: kCollector, args: [] });
    });
  }

  reload() {
    return this.#run(async (session) => {
      await session('POST', '/refresh', {});
      await session('POST', '/execute/sync', { script: kCollector, args: [] });
    });
  }

  url() {
    return this.#site;
  }

  // Runs fn(...args) in the page and gives what it returns (or resolves to), as puppeteer's
  // evaluate does; an exception or a rejection comes back with its message.
  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      const take = () => (window.__problems ? window.__problems.splice(0).concat(window.__outside()) : []);
      Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))
        .then((value) => done({ value: value === undefined ? null : value, problems: take() }),
          (error) => done({ thrown: String(error && error.message || error), problems: take() }));`;
    const result = await this.#run((session) => session('POST', '/execute/async', { script, args }));
    this.#problems.push(...result.problems);
    if (result.thrown !== undefined) {
      throw new Error(result.thrown);
    }
    return result.value;
  }

  async waitForFunction(fn, { timeout = 30000 } = {}, ...args) {
    for (const started = Date.now(); ;) {
      if (await this.evaluate(fn, ...args)) {
        return;
      }
      if (Date.now() - started > timeout) {
        throw new Error(`waiting failed: ${timeout} ms exceeded`);
      }
      await sleep(kPollMs);
    }
  }

  $eval(selector, fn, ...args) {
    return this.evaluate(`(selector, ...args) => (${fn})(document.querySelector(selector), ...args)`,
      selector, ...args);
  }

  $$eval(selector, fn, ...args) {
    return this.evaluate(`(selector, ...args) => (${fn})([...document.querySelectorAll(selector)], ...args)`,
      selector, ...args);
  }

  // A pointer's actions at the middle of the element, scrolled into view first as puppeteer
  // does; they have reached the page's handlers when it returns (WebKit's driver returns when
  // it has sent them).
  async #pointer(selector, pointerType, actions) {
    await this.#run(async (session) => {
      const found = await session('POST', '/element', { using: 'css selector', value: selector });
      const origin = { 'element-6066-11e4-a52e-4f735466cecf': Object.values(found)[0] };
      await session('POST', '/execute/sync',
        { script: 'arguments[0].scrollIntoView({ block: "center", inline: "center" });', args: [origin] });
      await session('POST', '/actions', { actions: [{ type: 'pointer', id: pointerType,
        parameters: { pointerType },
        actions: [{ type: 'pointerMove', x: 0, y: 0, origin }, ...actions] }] });
    });
    await this.#settled();
  }

  // Two animation frames of the page (a tenth of a second at most, for a page not drawn): what
  // was sent to it before has been handled.
  #settled() {
    return this.evaluate(() => new Promise((resolve) => {
      requestAnimationFrame(() => requestAnimationFrame(resolve));
      setTimeout(resolve, 100);
    }));
  }

  click(selector) {
    return this.#pointer(selector, 'mouse', [{ type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 }]);
  }

  tap(selector) {
    return this.#pointer(selector, 'touch', [{ type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 }]);
  }

  hover(selector) {
    return this.#pointer(selector, 'mouse', []);
  }

  focus(selector) {
    return this.$eval(selector, (element) => element.focus());
  }

  select(selector, value) {
    return this.$eval(selector, (element, value) => {
      element.value = value;
      element.dispatchEvent(new Event('input', { bubbles: true }));
      element.dispatchEvent(new Event('change', { bubbles: true }));
    }, value);
  }

  async screenshot({ path }) {
    const png = await this.#run((session) => session('GET', '/screenshot'));
    fs.writeFileSync(path, Buffer.from(png, 'base64'));
  }

  bringToFront() {
    return this.#run(() => {});
  }

  close() {
    return this.#run(async (session) => {
      await session('DELETE', '/window');
      this.#browser.closed();
    });
  }

  // The events of puppeteer's Page that WebDriver has no way to give: collected in the page.
  on() {}
}
