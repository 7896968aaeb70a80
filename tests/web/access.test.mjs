// The page for everyone: the text screen as text a screen reader reads and a visitor copies,
// the keyboard's way through the page, the status line, what a link says before it plays, the
// picture's flashes as the canvas shows them, and the contrast of the page's own text. Run by
// make test:
//   FMNOISE_SITE=build-web/site node --test tests/web/access.test.mjs
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { engineLacks, launchBrowser, openPage, serveSite } from './browser.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const kGraphics = 0x13;

// The times at which a sequence of levels swings by a tenth or more of the full range, counted
// from the extreme since the last swing, the darker of the two below 0.8: a general flash is
// two of them (WCAG 2.3.1).
function swingTimes(samples) {
  const swings = [];
  if (samples.length === 0) {
    return swings;
  }
  let high = samples[0].level;
  let low = samples[0].level;
  let direction = 0;
  for (const { at, level } of samples.slice(1)) {
    high = Math.max(high, level);
    low = Math.min(low, level);
    if (direction <= 0 && level - low >= 0.1 && low < 0.8) {
      swings.push(at);
      direction = 1;
      high = level;
    } else if (direction >= 0 && high - level >= 0.1 && level < 0.8) {
      swings.push(at);
      direction = -1;
      low = level;
    }
  }
  return swings;
}

// The most swings that any one second holds (times in ms).
function mostSwingsInASecond(swings) {
  let most = 0;
  for (let i = 0; i < swings.length; ++i) {
    most = Math.max(most, swings.filter((at) => at >= swings[i] && at < swings[i] + 1000).length);
  }
  return most;
}

// Samples the canvas at every animation frame, as the visitor sees it: its mean relative
// luminance (WCAG 2.x), until stopSampling() gives them.
async function startSampling(page) {
  await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d', { willReadFrequently: true });
    const linear = Array.from({ length: 256 }, (_, i) => {
      const c = i / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    window.flashSamples = [];
    window.sampling = true;
    const sample = (at) => {
      const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
      let sum = 0;
      let count = 0;
      // Every other pixel of every other row: the picture's cells are whole multiples of them.
      for (let y = 0; y < canvas.height; y += 2) {
        for (let x = 0, i = y * canvas.width * 4; x < canvas.width; x += 2, i += 8) {
          sum += 0.2126 * linear[data[i]] + 0.7152 * linear[data[i + 1]] +
            0.0722 * linear[data[i + 2]];
          ++count;
        }
      }
      window.flashSamples.push({ at, level: sum / count });
      if (window.sampling) {
        requestAnimationFrame(sample);
      }
    };
    requestAnimationFrame(sample);
  });
  return async () => page.evaluate(() => {
    window.sampling = false;
    return window.flashSamples;
  });
}

// The contrast of two sRGB colours, as WCAG 2.x defines it.
function contrast(a, b) {
  const luminance = ([r, g, b]) => [r, g, b].map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// Every shown piece of the page's own text: its colour and the background it stands on (the
// colours of its element and its ancestors laid over each other), its size and weight.
function shownTexts(page) {
  return page.evaluate(() => {
    const rgba = (text) => {
      const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
      return [r, g, b, a];
    };
    const over = (top, under) => top.slice(0, 3).map((c, i) => c * top[3] + under[i] * (1 - top[3]));
    const backgroundOf = (element) => {
      const layers = [];
      for (let e = element; e !== null; e = e.parentElement) {
        layers.push(rgba(getComputedStyle(e).backgroundColor));
      }
      return layers.reverse().reduce((under, top) => over(top, under), [255, 255, 255]);
    };
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const element = node.parentElement;
      if (node.textContent.trim() === '' || element.closest('#text-screen, option, script, style')) {
        continue;  // the text screen is the picture's, its glyphs transparent over it
      }
      const box = element.getBoundingClientRect();
      if (!element.checkVisibility() || box.width === 0 || element.closest(':disabled')) {
        continue;  // not shown, or a control that is off (which WCAG leaves out)
      }
      const style = getComputedStyle(element);
      texts.push({ text: node.textContent.trim().slice(0, 40), colour: rgba(style.color),
        background: backgroundOf(element), size: parseFloat(style.fontSize),
        bold: Number(style.fontWeight) >= 700 });
    }
    return texts;
  });
}

describe('the page for everyone', () => {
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

  // A new page of the site (at its fragment), loaded.
  const open = async (fragment = '', viewport = undefined) => {
    const opened = await openPage(browser.browser, site.url, viewport);
    await opened.page.goto(`${site.url}${fragment}`);
    await opened.page.evaluate(() => window.fmnoise.ready);
    return opened;
  };
  const state = (page) => page.evaluate(() => window.fmnoise.state());

  test('the text screen is the page\'s text once the help page shows: over its picture, selectable, copied without reaching the PC, said as it appears', async () => {
    const { page, problems } = await open();
    assert.equal(await page.$eval('#text-screen', (e) => e.getAttribute('aria-live')), 'polite');
    await page.click('#start');
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
    assert.equal(await page.$eval('#text-screen', (e) => e.textContent), '', 'no text over the scene');
    await page.keyboard.press('X');
    await page.waitForFunction(() => window.fmnoise.state().mode !== 0x13, { timeout: 5000 });
    await page.waitForFunction(() => /ZORVAK/.test(document.getElementById('text-screen').textContent));
    // The rows are the text screen's, as the same keys' headless run prints it.
    const { keys } = await state(page);
    const headless = await page.evaluate((keys) => window.fmnoise.run({ keys }), keys);
    const rows = await page.$$eval('#text-screen div', (divs) => divs.map((div) => div.textContent));
    assert.equal(rows.length, 25);
    assert.equal(`${rows.join('\n').replace(/\n+$/, '')}\n`, headless.screen);
    // Each row in its cells of the picture: 25 rows over its height, 80 columns over its width.
    const placed = await page.evaluate(() => {
      const picture = document.getElementById('screen').getBoundingClientRect();
      const layer = document.getElementById('text-screen');
      const row = layer.children[5];
      const range = document.createRange();
      range.selectNodeContents(row);
      const text = range.getBoundingClientRect();
      return { picture: [picture.left, picture.top, picture.width, picture.height],
        row: [text.left, text.top, text.width, text.height], columns: row.textContent.length };
    });
    const [left, top, width, height] = placed.picture;
    assert.ok(Math.abs(placed.row[0] - left) < 1, JSON.stringify(placed));
    assert.ok(Math.abs(placed.row[1] - (top + (5 * height) / 25)) < height / 50, JSON.stringify(placed));
    assert.ok(Math.abs(placed.row[2] - (placed.columns * width) / 80) < width / 80, JSON.stringify(placed));
    // Selected by the mouse, a drag over the first row, it is the visitor's to copy: neither a
    // click of the mouse on it nor Ctrl+C reaches the waiting program.
    const rowY = top + height / 50;
    await page.mouse.move(left + 2, rowY);
    await page.mouse.down();
    await page.mouse.move(left + width / 3, rowY, { steps: 5 });
    await page.mouse.up();
    assert.match(await page.evaluate(() => getSelection().toString()), /^ZORVAK - Simple/);
    await page.mouse.click(left + width / 2, top + height / 2);
    const selected = await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('text-screen'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return getSelection().toString();
    });
    assert.match(selected, /ZORVAK - Simple FM Noise/);
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await sleep(300);
    assert.equal(await page.evaluate(() => document.body.dataset.phase), 'playing', 'Ctrl+C ended the notes page');
    // Unselected, a key leaves the notes page; the text stays with the picture.
    await page.evaluate(() => getSelection().removeAllRanges());
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.phase === 'ended', { timeout: 3000 });
    assert.match(await page.$eval('#text-screen', (e) => e.textContent), /ZORVAK/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('Tab moves through the controls and out of the picture; Esc and X reach the program only while the picture has the focus', async () => {
    const { page, problems } = await open();
    await page.click('#start');
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    assert.equal(await focused(), 'monitor');
    // Every shown control in turn, and back to the picture.
    const visited = [];
    for (let i = 0; i < 30; ++i) {
      await page.keyboard.press('Tab');
      const now = await page.evaluate(() => {
        const e = document.activeElement;
        return e.id || e.dataset.key || e.tagName;
      });
      if (now === 'monitor') {
        break;
      }
      visited.push(now);
    }
    const controls = await page.evaluate(() => [...document.querySelectorAll('button, select, input')]
      .filter((e) => e.checkVisibility() && !e.disabled).map((e) => e.id || e.dataset.key));
    for (const control of controls) {
      assert.ok(visited.includes(control), `Tab never reached ${control}: ${visited.join(', ')}`);
    }
    // Out of the picture, the PC hears neither Esc nor X; with nothing focused the status line
    // says where the keys go.
    await page.focus('#volume');
    await page.keyboard.press('Escape');
    await page.keyboard.press('X');
    await page.focus('#pause');
    await page.keyboard.press('Escape');
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('X');
    await sleep(300);
    assert.equal((await state(page)).mode, kGraphics);
    assert.equal((await state(page)).keys, '');
    assert.match(await page.$eval('#status', (e) => e.textContent), /while its picture has the focus/);
    // Back into the picture by Shift+Tab from the first control (by Tab through the others where
    // the driver has no Shift+Tab), and X ends the demonstration.
    await page.evaluate(() => [...document.querySelectorAll('button, select, input')]
      .find((e) => e.checkVisibility() && !e.disabled).focus());
    const back = engineLacks('shiftTab') ? [] : ['Shift'];
    for (let presses = 0; await focused() !== 'monitor' && presses <= visited.length; ++presses) {
      for (const held of back) {
        await page.keyboard.down(held);
      }
      await page.keyboard.press('Tab');
      for (const held of back) {
        await page.keyboard.up(held);
      }
    }
    assert.equal(await focused(), 'monitor');
    await page.keyboard.press('X');
    await page.waitForFunction(() => window.fmnoise.state().mode !== 0x13, { timeout: 3000 });
    assert.match((await state(page)).keys, /:X\s*$/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('on a phone the status line, a live region, wraps a copied link and lets it go with the play; the ended box leaves the text screen in sight and the keys idle', async () => {
    const viewport = { width: 390, height: 844, hasTouch: true, isMobile: true };
    const { page, problems } = await open('', viewport);
    assert.equal(await page.$eval('#status', (e) => e.getAttribute('role')), 'status');
    await page.tap('#start');
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
    for (const key of ['K', 'P', 'K', 'P']) {
      await page.tap(`#keys button[data-key="${key}"]`);
      await sleep(200);
    }
    await page.tap('#link');
    await page.waitForFunction(() => /#core=/.test(document.getElementById('status').textContent));
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, innerWidth]);
    assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide in ${widths[1]}`);
    await page.tap('#keys button[data-key="X"]');
    await page.waitForFunction(() => window.fmnoise.state().mode !== 0x13, { timeout: 3000 });
    // A tap on the notes page is its key; a driver's tap that is a mouse's selects instead.
    await page.tap(engineLacks('touchTaps') ? '#keys button[data-key="Enter"]' : '#screen');
    await page.waitForFunction(() => document.body.dataset.phase === 'ended', { timeout: 3000 });
    assert.equal(await page.$eval('#status', (e) => e.textContent), '');
    const ended = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const [shown, picture] = [box('ended'), box('screen')];
      return { shown: shown.height > 0,
        clear: shown.top >= picture.bottom || shown.bottom <= picture.top,
        idle: [...document.querySelectorAll('#keys button')].every((button) => button.disabled),
        focused: document.activeElement.id };
    });
    assert.deepEqual(ended, { shown: true, clear: true, idle: true, focused: 'again' });
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a link says what it plays before Start, and says so when its speed makes the picture flash', async () => {
    const cases = [
      ['', null, null],
      ['#core=mame&keys=1s:K,2s:X', 'This link plays a run: core mame, keys K at 1 s, X at 2 s.', null],
      ['#speed=0.5&keys=p12:Enter,1.25s:Esc',
        'This link plays a run: core nuked, speed 0.5, keys Enter at pass 12, Esc at 1.25 s.', null],
      ['#speed=4', 'This link plays a run: core nuked, speed 4.',
        new RegExp('^At speed 4 the picture flashes \\d+\\.\\d times a second: the page shows at ' +
          'most 3 of its flashes a second in full and softens the others\\.$')],
    ];
    for (const [fragment, plays, flashes] of cases) {
      const { page, problems } = await open(fragment);
      const said = await page.evaluate(() => ['link-plays', 'link-flashes'].map((id) => {
        const line = document.getElementById(id);
        return line.checkVisibility() ? line.textContent : null;
      }));
      assert.equal(said[0], plays, fragment);
      if (flashes === null) {
        assert.equal(said[1], null, fragment);
      } else {
        assert.match(said[1], flashes, fragment);
      }
      assert.ok(await page.$eval('#waiting', (e) => e.checkVisibility()), fragment);
      assert.deepEqual(problems, [], fragment);
      await page.close();
    }
  });

  test('at speed 4 with K typed four times a second the canvas flashes at most three times a second, and not at all where reduced motion is asked', async (t) => {
    for (const reduced of [false, true]) {
      const { page, problems } = await open('#speed=4', { width: 640, height: 520 });
      if (reduced) {
        try {
          await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
        } catch (error) {
          t.diagnostic(`reduced motion not asked for: the driver cannot (${error.message})`);
          await page.close();
          continue;
        }
        assert.equal(await page.evaluate(() => matchMedia('(prefers-reduced-motion: reduce)').matches), true);
      }
      await page.click('#start');
      await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.3);
      const stopSampling = await startSampling(page);
      for (let i = 0; i < 20; ++i) {
        await page.keyboard.press('K');
        await sleep(250);
      }
      const samples = await stopSampling();
      const swings = swingTimes(samples);
      const most = mostSwingsInASecond(swings);
      t.diagnostic(`${reduced ? 'reduced motion: ' : ''}${samples.length} frames drawn, ` +
        `${swings.length} swings, at most ${most} in a second`);
      assert.ok(samples.length > 100, `${samples.length} frames`);
      assert.match((await state(page)).keys, /(:K\n.*){10}/s);
      if (reduced) {
        assert.equal(swings.length, 0, 'a flash where reduced motion was asked');
      } else {
        assert.ok(most <= 6, `${most / 2} flashes in a second`);
        assert.ok(swings.length >= 6, 'the picture never flashed in full');
      }
      assert.deepEqual(problems, []);
      await page.close();
    }
  });

  test('the page\'s own text meets WCAG AA\'s contrast before, during and after the play, the inspector shown', async () => {
    const { page, problems } = await open('#speed=4');
    const check = async (when) => {
      const texts = await shownTexts(page);
      assert.ok(texts.length > 5, when);
      for (const { text, colour, background, size, bold } of texts) {
        const large = size >= 24 || (bold && size >= 18.66);
        const ratio = contrast(colour, background);
        assert.ok(ratio >= (large ? 3 : 4.5), `${when}: "${text}" at ${ratio.toFixed(2)}:1 (${colour} on ${background})`);
      }
    };
    await check('waiting');
    await page.click('#start');
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
    await page.click('#inspector');
    await page.hover('#legend-names button');
    await sleep(200);
    await check('playing');
    await page.focus('#monitor');  // the keys back to the PC, from the panel's legend
    await page.keyboard.press('X');
    await page.waitForFunction(() => window.fmnoise.state().mode !== 0x13, { timeout: 3000 });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.phase === 'ended', { timeout: 3000 });
    await check('ended');
    await page.evaluate(() => localStorage.clear());
    assert.deepEqual(problems, []);
    await page.close();
  });
});
