// The inspector's panel in the page, in each engine: beside the picture on a desktop's
// screen, taking turns with it by a tab on a phone's, its pixels whole device pixels and never
// less than a CSS pixel each, no sideways scroll, the on-screen keys reaching the program with
// either shown, and the legend part of the inspector's scroll. Run by make test:
//   FMNOISE_SITE=build-web/site node --test tests/web/inspector.test.mjs
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage, serveSite } from './browser.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const touch = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const kViewports = [
  { width: 1280, height: 800 },
  { width: 844, height: 390, ...touch },
  { width: 390, height: 844, ...touch },
];

// The key lines of a trace: "key 4B", ...
const keyLines = (trace) => trace.split('\n').filter((line) => / key [0-9A-F]/.test(line))
  .map((line) => line.split(' ').slice(1).join(' '));

// What the page shows of the picture and the panel: each one's box, or null where it is not
// shown; the canvas's pixels; whether anything scrolls sideways.
function look(page) {
  return page.evaluate(() => {
    const shown = (element) => {
      const box = element.getBoundingClientRect();
      return element.offsetParent === null || box.width === 0 ? null
        : { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width,
          height: box.height };
    };
    const canvas = document.getElementById('panel');
    const view = document.getElementById('inspector-view');
    const root = document.documentElement;
    return {
      layout: document.body.dataset.layout,
      picture: shown(document.getElementById('screen')),
      panel: shown(canvas),
      pixels: { width: canvas.width, height: canvas.height },
      ratio: window.devicePixelRatio,
      sideways: root.scrollWidth > innerWidth || view.scrollWidth > view.clientWidth,
    };
  });
}

// Whether the panel's canvas shows something (not black) in each half of each quarter.
function panelDrawn(page) {
  return page.evaluate(() => {
    const panel = document.getElementById('panel');
    const context = panel.getContext('2d');
    const [width, height] = [panel.width / 2, panel.height / 4];
    return [0, 1, 2, 3].every((i) => [0, 1].every((j) => context
      .getImageData(j * width, i * height, width, height).data
      .some((value, k) => k % 4 !== 3 && value > 0)));
  });
}

describe('the inspector in the page', () => {
  let site;
  let browser;
  before(async () => {
    site = await serveSite();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    site?.stop();
  });

  // A visit of its own, loaded: no panel kept shown from another. It has a browser context of
  // its own; WebDriver has none, and there the site's settings are cleared before it loads.
  const firstVisit = async (viewport) => {
    const own = browser.browser.createBrowserContext !== undefined;
    const context = own ? await browser.browser.createBrowserContext() : browser.browser;
    const opened = await openPage(context, site.url, viewport);
    await opened.page.goto(site.url);
    if (!own) {
      await opened.page.evaluate(() => localStorage.clear());
      await opened.page.reload();
    }
    await opened.page.evaluate(() => window.fmnoise.ready);
    return { ...opened, close: () => (own ? context.close() : opened.page.close()) };
  };

  test('beside the picture on a desktop, by turns on a phone: never over it, at whole device pixels of a CSS pixel or more, no sideways scroll, the keys on screen reaching the program', async () => {
    for (const viewport of kViewports) {
      const label = `${viewport.width}x${viewport.height}`;
      const { page, problems, close } = await firstVisit(viewport);
      const press = (selector) => (viewport.hasTouch ? page.tap(selector) : page.click(selector));
      await press('#start');
      await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
      await press('#inspector');
      await page.waitForFunction(() => window.fmnoise.state().panel &&
        document.body.dataset.layout !== undefined);
      const tapKey = async () => {
        await press('#keys button[data-key="K"]');
        await sleep(300);
      };
      // The panel: whole device pixels a pixel of it, a CSS pixel at least, drawn all over.
      const expectPanel = async (shown) => {
        assert.ok(shown.panel, `${label}: no panel`);
        const across = shown.panel.width / shown.pixels.width;
        const down = shown.panel.height / shown.pixels.height;
        assert.ok(across >= 1 && Math.abs(across - down) < 1e-6, `${label}: ${across} x ${down}`);
        const device = across * shown.ratio;
        assert.ok(Math.abs(device - Math.round(device)) < 1e-6, `${label}: ${device} device pixels`);
        for (let i = 0; i < 20 && !(await panelDrawn(page)); ++i) {
          await sleep(100);
        }
        assert.ok(await panelDrawn(page), `${label}: the panel is not drawn all over`);
      };
      let keys = 0;
      await sleep(500);
      const first = await look(page);
      assert.equal(first.sideways, false, label);
      if (viewport.width === 1280) {
        // Side by side, neither over the other, the picture no smaller than 640x480.
        assert.equal(first.layout, 'beside', label);
        assert.ok(first.picture && first.picture.width >= 640 && first.picture.height >= 480, label);
        const { picture, panel } = first;
        await expectPanel(first);
        assert.ok(panel.left >= picture.right - 0.5 || panel.top >= picture.bottom - 0.5,
          `${label}: ${JSON.stringify(first)}`);
        await tapKey();
        ++keys;
      } else {
        // By turns, the inspector first, each tab showing its own alone.
        assert.equal(first.layout, 'turns', label);
        assert.equal(first.picture, null, label);
        await expectPanel(first);
        await tapKey();
        await press('#tab-picture');
        await sleep(300);
        const picture = await look(page);
        assert.ok(picture.picture, `${label}: the picture's tab shows no picture`);
        assert.equal(picture.panel, null, label);
        assert.equal(picture.sideways, false, label);
        await tapKey();
        await press('#tab-inspector');
        await sleep(300);
        const inspector = await look(page);
        assert.equal(inspector.picture, null, label);
        assert.ok(inspector.panel, label);
        keys += 2;
      }
      await press('#keys button[data-key="X"]');
      await page.waitForFunction(() => window.fmnoise.state().mode !== 0x13, { timeout: 3000 });
      const played = await page.evaluate(() => window.fmnoise.state().keys);
      const replay = await page.evaluate((keys) => window.fmnoise.run({ keys, trace: true }), played);
      assert.deepEqual(keyLines(replay.trace), [...Array(keys).fill('key 4B'), 'key 58'],
        `${label}: ${played}`);
      assert.deepEqual(problems, [], label);
      await close();
    }
  });

  test('on a phone the legend is part of the inspector\'s scroll, and a tap on a name shows its meaning in sight', async () => {
    const { page, problems, close } = await firstVisit(kViewports[2]);
    await page.tap('#start');
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
    await page.tap('#inspector');
    await page.waitForFunction(() => document.body.dataset.layout === 'turns');
    const scrolls = await page.evaluate(() => {
      const scrolling = (id) => {
        const box = document.getElementById(id);
        return box.scrollHeight > box.clientHeight + 1;
      };
      return { view: scrolling('inspector-view'), names: scrolling('legend-names'),
        chips: document.querySelectorAll('#legend-names button').length };
    });
    assert.deepEqual(scrolls, { view: true, names: false, chips: scrolls.chips });
    assert.ok(scrolls.chips > 40);
    // The last name, scrolled to as the visitor would.
    const last = `#legend-names button:nth-child(${scrolls.chips})`;
    await page.tap(last);
    const meaning = await page.evaluate((last) => {
      const line = document.getElementById('meaning');
      const box = line.getBoundingClientRect();
      const view = document.getElementById('inspector-view').getBoundingClientRect();
      return { text: line.textContent, name: document.querySelector(last).textContent,
        inSight: box.top >= view.top && box.bottom <= view.bottom + 0.5 };
    }, last);
    assert.ok(meaning.text.startsWith(`${meaning.name}:`), meaning.text);
    assert.equal(meaning.inSight, true);
    assert.deepEqual(problems, []);
    await close();
  });
});
