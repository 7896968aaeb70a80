// The web page in a browser (FMNOISE_ENGINE: chromium, firefox or webkit; tests/web/browser.mjs):
// its API's headless runs against the native binary's, the live play against the wall clock and
// the keyboard, its hotkeys' downloads, and no error on the way. Run by make test in each engine:
//   FMNOISE_ENGINE=firefox FMNOISE_SITE=build-web/site FMNOISE_BINARY=build/src/fmnoise \
//     node --test tests/web/page.test.mjs
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { engine, engineLacks, launchBrowser, openPage, serveSite } from './browser.mjs';

const kBinary = process.env.FMNOISE_BINARY || 'build/src/fmnoise';
const kWavHeaderBytes = 80;  // wav_writer.h: the samples start here
const kRate = 48000;  // the live play's sound: a run's host rate unless it is given one
// The first load's budget: every file of the site, gzipped as a server sends it, on a phone's
// slow link.
const kLargestFirstLoadKiB = 400;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The native headless run of the same options: exit status, standard output, trace, WAV.
function nativeRun(options, folder) {
  const args = ['--headless', '--trace', path.join(folder, 'run.trace'),
    '--audio', path.join(folder, 'run.wav')];
  for (const name of ['seconds', 'passes', 'speed', 'opl', 'keys']) {
    if (options[name] !== undefined) {
      args.push(`--${name}`, String(options[name]));
    }
  }
  let status = 0;
  let out;
  try {
    out = execFileSync(kBinary, args, { encoding: 'latin1', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    status = error.status;
    out = error.stdout;
  }
  return {
    status,
    screen: out,
    trace: fs.readFileSync(path.join(folder, 'run.trace')),
    wav: fs.readFileSync(path.join(folder, 'run.wav')),
  };
}

// The page's run of the same options, what cannot cross to node cheaply already digested.
async function pageRun(page, options) {
  return page.evaluate(async (options) => {
    const result = await window.fmnoise.run({ ...options, trace: true, audio: true });
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(result.trace));
    let wav = '';
    for (let i = 0; i < result.wav.length; i += 8192) {
      wav += String.fromCharCode.apply(null, result.wav.subarray(i, i + 8192));
    }
    return {
      status: result.status,
      screen: result.screen,
      traceBytes: result.trace.length,
      traceSha256: Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join(''),
      wav: btoa(wav),
    };
  }, options);
}

// The largest difference between the samples of two 16-bit mono WAV files of the same header.
function largestSampleDifference(a, b) {
  const left = new Int16Array(a.buffer, a.byteOffset + kWavHeaderBytes, (a.length - kWavHeaderBytes) / 2);
  const right = new Int16Array(b.buffer, b.byteOffset + kWavHeaderBytes, (b.length - kWavHeaderBytes) / 2);
  let largest = 0;
  for (let i = 0; i < left.length; ++i) {
    largest = Math.max(largest, Math.abs(left[i] - right[i]));
  }
  return largest;
}

// The key lines of a trace: "key 4B", ...
const keyLines = (trace) => trace.split('\n').filter((line) => / key [0-9A-F]/.test(line))
  .map((line) => line.split(' ').slice(1).join(' '));

// Ends the live play with X and checks, by a replay of the keys it was given, that X was the
// only key that reached the program: what the page's own controls took never did.
async function expectOnlyTheEndingX(page) {
  await page.keyboard.press('X');
  await page.waitForFunction(() => window.fmnoise.state().mode !== 0x13, { timeout: 3000 });
  const { keys } = await page.evaluate(() => window.fmnoise.state());
  const replay = await page.evaluate((keys) => window.fmnoise.run({ keys, trace: true }), keys);
  assert.deepEqual(keyLines(replay.trace), ['key 58'], keys);
}

// Whatever of the page's layout leaves the viewport or covers the picture: its document wider or
// taller than the viewport, a shown control outside it or over the canvas.
function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const root = document.documentElement;
    if (root.scrollWidth > innerWidth || root.scrollHeight > innerHeight) {
      faults.push(`the document is ${root.scrollWidth}x${root.scrollHeight}`);
    }
    const picture = document.getElementById('screen').getBoundingClientRect();
    const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    for (const control of document.querySelectorAll('button, select, canvas, input')) {
      // The inspector's panel and its legend scroll within a box of their own: that box is
      // where they are.
      const box = (control.closest('#inspector-view') ?? control).getBoundingClientRect();
      if (control.offsetParent === null || control.closest('.notice')) {
        continue;  // not shown, or a notice over the picture before and after the play
      }
      const name = control.id || control.dataset.key || control.textContent || control.tagName;
      if (box.left < 0 || box.top < 0 || box.right > innerWidth + 0.5 || box.bottom > innerHeight + 0.5) {
        faults.push(`${name} at ${JSON.stringify(box)}`);
      }
      if (control.id !== 'screen' && overlaps(box, picture)) {
        faults.push(`${name} over the picture`);
      }
    }
    return faults;
  });
}

test('the site\'s files, gzipped, fit the first load\'s budget', () => {
  const site = process.env.FMNOISE_SITE || 'build-web/site';
  const sizes = fs.readdirSync(site).map((name) =>
    [name, zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length]);
  const kib = sizes.reduce((sum, [, bytes]) => sum + bytes, 0) / 1024;
  assert.ok(kib < kLargestFirstLoadKiB,
    `${kib.toFixed(1)} KiB gzipped: ${sizes.map(([name, bytes]) => `${name} ${bytes}`).join(', ')}`);
});

describe(`the web page in ${engine}`, () => {
  let site;
  let browser;
  let folder;
  let downloads;

  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fmnoise-page-test-'));
    downloads = fs.mkdtempSync(path.join(folder, 'downloads-'));
    site = await serveSite();
    browser = await launchBrowser({ downloads });
  });
  after(async () => {
    await browser?.close();
    site?.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test('loads only its own files, without an error, and says how to start', async (t) => {
    const { page, problems } = await openPage(browser.browser, site.url);
    const started = Date.now();
    await page.goto(site.url);
    await page.evaluate(() => window.fmnoise.ready);
    t.diagnostic(`from load to ready: ${Date.now() - started} ms`);
    const notice = await page.$eval('#waiting', (element) => element.innerText);
    assert.match(notice, /Click or press a key to start/);
    const cores = await page.$$eval('#core option', (options) => options.map((o) => o.value));
    // The binary's cores, as its --help lists them: "FM emulator core: nuked, mame, woody (default".
    const help = execFileSync(kBinary, ['--help'], { encoding: 'utf8' });
    assert.deepEqual(cores, help.match(/FM emulator core: ([a-z, ]+) \(default/)[1].split(', '));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('fmnoise.run gives the native run\'s screen and trace byte for byte, its sound within one step', async () => {
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(site.url);
    const runs = [
      { keys: '1s:K,3s:Enter,4s:P,8s:X' },
      { passes: 300, opl: 'mame', speed: 2, keys: 'p10:k,p50:P,p80:Up' },
      { seconds: 2.5, opl: 'woody', keys: 'p40:K,1s:F1' },
      { keys: 'p20:K,p30:Ctrl-C' },  // neither seconds nor passes nor an exit key: 10 seconds
    ];
    for (const options of runs) {
      const label = JSON.stringify(options);
      const native = nativeRun(options, folder);
      const inPage = await pageRun(page, options);
      assert.equal(inPage.status, native.status, label);
      assert.equal(inPage.screen, native.screen, label);
      assert.equal(inPage.traceBytes, native.trace.length, label);
      assert.equal(inPage.traceSha256, createHash('sha256').update(native.trace).digest('hex'), label);
      const wav = Buffer.from(inPage.wav, 'base64');
      assert.equal(wav.length, native.wav.length, label);
      assert.deepEqual(wav.subarray(0, kWavHeaderBytes), native.wav.subarray(0, kWavHeaderBytes), label);
      assert.ok(largestSampleDifference(wav, native.wav) <= 1, label);
    }
    // A byte that no key script holds is refused as the command line refuses it, and shown.
    for (const [keys, says] of [['p1:K\0,p2:X', '--keys p1:K\\x00,p2:X: a NUL byte'],
      ['p1:\x07', "--keys: item 1 'p1:\\x07': the key is not a printable character"]]) {
      await assert.rejects(page.evaluate((keys) => window.fmnoise.run({ keys }), keys),
        (error) => error.message.startsWith(`fmnoise.run: ${says}`), keys);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the BIOS\'s chords and the keypad\'s 5 reach the live play with the BIOS\'s codes and are recorded by name', async () => {
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(site.url);
    await page.evaluate(() => window.fmnoise.ready);
    await page.click('#start');
    await sleep(1000);
    // The modifiers held, the key, the trace's key line, the recorded name.
    const chords = [
      [['Control'], 'BracketRight', 'key 1D', 'Ctrl-]'],
      [['Control'], 'Backslash', 'key 1C', 'Ctrl-\\'],
      [['Control', 'Shift'], 'Digit6', 'key 1E', 'Ctrl-6'],
      [['Control'], 'Digit2', 'key 00 03', 'Ctrl-2'],
      [['Control'], 'Minus', 'key 1F', 'Ctrl--'],
      [['Control'], ' ', 'key 20', 'Space'],
      [['Alt'], ' ', 'key 20', 'Space'],
      [['Control'], 'Backspace', 'key 7F', 'Ctrl-Backspace'],
      [['Control'], 'Enter', 'key 0A', 'Ctrl-Enter'],
      [[], 'Clear', 'key 00 4C', 'Keypad5'],  // the keypad's 5 with NumLock off
      [['Control'], 'Clear', 'key 00 8F', 'Ctrl-Keypad5'],
      [['Control'], 'BracketLeft', 'key 1B', 'Ctrl-['],  // ESC: the demonstration ends
    ].filter(([modifiers, key]) => !(key === 'Clear' && modifiers.length > 0 && engineLacks('ctrlClear')));
    for (const [modifiers, key] of chords) {
      for (const modifier of modifiers) {
        await page.keyboard.down(modifier);
      }
      await page.keyboard.press(key);
      for (const modifier of modifiers) {
        await page.keyboard.up(modifier);
      }
      await sleep(100);
    }
    await page.waitForFunction(() => [2, 3].includes(window.fmnoise.state().mode), { timeout: 3000 });
    const { keys } = await page.evaluate(() => window.fmnoise.state());
    const names = keys.trim().split('\n').map((item) => item.slice(item.indexOf(':') + 1));
    assert.deepEqual(names, chords.map((chord) => chord[3]), keys);
    const replay = await page.evaluate((keys) => window.fmnoise.run({ keys, trace: true }), keys);
    assert.deepEqual(keyLines(replay.trace), chords.map((chord) => chord[2]), keys);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a bad option is refused with the command line\'s line, from the table both read', async () => {
    const { page } = await openPage(browser.browser, site.url);
    await page.goto(site.url);
    const cases = fs.readFileSync(new URL('../bad_options.tsv', import.meta.url), 'utf8')
      .split('\n').filter((row) => row !== '' && !row.startsWith('#'))
      .map((row) => row.split('\t'));
    assert.ok(cases.length > 0);
    // A number is given as JavaScript writes it: 1e9 is 1000000000.
    cases.push(['speed', 1e9, '--speed 1000000000: not a speed from 0.001 to 1000']);
    for (const [name, value, line] of cases) {
      const label = `${name}: ${JSON.stringify(value)}`;
      const native = spawnSync(kBinary, ['--headless', `--${name}`, String(value)], { encoding: 'utf8' });
      assert.equal(native.status, 2, label);
      assert.equal(native.stderr, `fmnoise: ${line}\n`, label);
      const refusal = await page.evaluate(async (options) => {
        try {
          await window.fmnoise.run(options);
          return null;
        } catch (error) {
          return error.message;
        }
      }, { [name]: value });
      assert.equal(refusal, `fmnoise.run: ${line}`, label);
    }
    // The page has no files: a key script is given as itself, never read from one.
    await assert.rejects(page.evaluate(() => window.fmnoise.run({ keys: '@keys.txt' })),
      (error) => error.message === 'fmnoise.run: --keys @keys.txt: cannot read the key script '
        + 'file: the page has no files; give the key script itself');
    await page.close();
  });

  test('the live play keeps the wall clock\'s time, takes the keys as the window does and ends with the help page', async (t) => {
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(site.url);
    await page.evaluate(() => window.fmnoise.ready);
    await page.click('#start');
    // The play begins once the browser's sound has started (a second or two in some).
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5, { timeout: 10000 });
    const state = () => page.evaluate(() => window.fmnoise.state());
    // The PC runs ahead of what has been heard by the worklet's margin, which grows by any gap
    // (WebKit's, whose sound passes through the main thread): the pace is that of what is heard.
    const heardSeconds = ({ virtualSeconds, margin }) => virtualSeconds - margin / kRate;
    const first = { state: await state(), at: Date.now() };
    await sleep(3000);
    const second = { state: await state(), at: Date.now() };
    const rate = (heardSeconds(second.state) - heardSeconds(first.state)) /
                 ((second.at - first.at) / 1000);
    t.diagnostic(`virtual seconds per wall second while playing: ${rate.toFixed(3)}`);
    assert.ok(Math.abs(rate - 1) < 0.1, `virtual time ran at ${rate} x the wall clock`);
    assert.equal(second.state.mode, 0x13);

    // The hotkeys' files, as downloads: a screenshot, an audio recording, a VGM capture.
    await page.keyboard.down('Control');
    await page.keyboard.press('F5');
    await page.keyboard.press('F6');
    await page.keyboard.press('F7');
    await page.keyboard.up('Control');
    await page.keyboard.press('K');
    await sleep(300);
    await page.keyboard.press('P');
    await sleep(700);
    await page.keyboard.down('Control');
    await page.keyboard.press('F6');
    await page.keyboard.press('F7');
    await page.keyboard.up('Control');
    await sleep(300);
    await page.keyboard.press('X');
    await page.waitForFunction(() => [2, 3].includes(window.fmnoise.state().mode), { timeout: 3000 });
    await page.screenshot({ path: path.join(folder, 'help-page.png') });
    const { keys } = await state();

    // The keys the program read, replayed headless: K, P and X as the BIOS gives them.
    const replay = await page.evaluate((keys) => window.fmnoise.run({ keys, trace: true }), keys);
    assert.deepEqual(keyLines(replay.trace), ['key 4B', 'key 50', 'key 58'], keys);
    assert.match(replay.screen, /^ZORVAK/);

    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.body.dataset.phase === 'ended', { timeout: 3000 });
    assert.ok(await page.$eval('#again', (button) => button.offsetParent !== null));
    // And again: a new PC, on the same sound.
    await page.click('#again');
    await sleep(1500);
    const again = await state();
    assert.ok(heardSeconds(again) > 1 && heardSeconds(again) < 2, `${again.virtualSeconds} s, ${again.margin} ahead`);
    assert.equal(again.mode, 0x13);

    for (let tries = 0; fs.readdirSync(downloads).length < 3 && tries < 50; ++tries) {
      await sleep(100);
    }
    assert.deepEqual(fs.readdirSync(downloads).sort(),
      ['fmnoise-0000.png', 'fmnoise-0000.vgm', 'fmnoise-0000.wav']);
    const png = fs.readFileSync(path.join(downloads, 'fmnoise-0000.png'));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1280, 960]);
    const wav = fs.readFileSync(path.join(downloads, 'fmnoise-0000.wav'));
    assert.equal(wav.toString('latin1', 0, 4), 'RIFF');
    assert.ok(wav.length > kWavHeaderBytes + 48000, `a WAV of ${wav.length} bytes`);
    const vgm = fs.readFileSync(path.join(downloads, 'fmnoise-0000.vgm'));
    assert.equal(vgm.toString('latin1', 0, 4), 'Vgm ');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('on a phone, by touch alone: the on-screen keys reach the program, a tap ends the notes page, nothing overflows', async () => {
    for (const viewport of [{ width: 844, height: 390 }, { width: 390, height: 844 }]) {
      const label = `${viewport.width}x${viewport.height}`;
      const { page, problems } = await openPage(browser.browser, site.url,
        { ...viewport, hasTouch: true, isMobile: true });
      await page.goto(site.url);
      await page.evaluate(() => window.fmnoise.ready);
      if (!engineLacks('touchScreen')) {
        assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), true);
      }
      await page.tap('#start');
      await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
      assert.deepEqual(await layoutFaults(page), [], label);
      await page.screenshot({ path: path.join(folder, `phone-${label}.png`) });
      for (const key of ['K', 'P', 'Enter', 'X']) {
        await page.tap(`#keys button[data-key="${key}"]`);
        await sleep(300);
      }
      await page.waitForFunction(() => window.fmnoise.state().mode !== 0x13, { timeout: 3000 });
      assert.deepEqual(await layoutFaults(page), [], `${label}, the notes page`);
      const { keys } = await page.evaluate(() => window.fmnoise.state());
      const replay = await page.evaluate((keys) => window.fmnoise.run({ keys, trace: true }), keys);
      assert.deepEqual(keyLines(replay.trace), ['key 4B', 'key 50', 'key 0D', 'key 58'], keys);
      // A tap on the notes page is its key; a driver's tap that is a mouse's selects instead.
      await page.tap(engineLacks('touchTaps') ? '#keys button[data-key="Enter"]' : '#screen');
      await page.waitForFunction(() => document.body.dataset.phase === 'ended', { timeout: 3000 });
      assert.match((await page.evaluate(() => window.fmnoise.state())).keys, /^[^\n]*Enter\s*$/m);
      assert.deepEqual(problems, [], label);
      await page.close();
    }
  });

  test('the sound does not wait for the page: a 300 ms stall of its main thread leaves no gap, a hidden page goes on playing', async (t) => {
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(site.url);
    await page.evaluate(() => window.fmnoise.ready);
    await page.click('#start');
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 1);
    const before = await page.evaluate(() => window.fmnoise.state());
    await page.evaluate(() => {
      for (const end = performance.now() + 300; performance.now() < end;) {
        // the main thread busy, as a long layout or a collection would keep it
      }
    });
    await sleep(300);  // the worklet's figures come about twenty times a second
    const after = await page.evaluate(() => window.fmnoise.state());
    t.diagnostic(`samples filled with silence: ${after.underruns} (before the stall ${before.underruns}), the longest gap ${after.longestGap}`);
    // On the main thread the play would fall silent for the whole stall; a loaded machine may
    // hold up the PC's worker for a moment, never for as long. WebKit carries the messages
    // between the worker and the worklet through the main thread.
    if (engineLacks('soundBesideMainThread')) {
      t.diagnostic(`${engine} passes the sound through the page's main thread: the stall is heard`);
    } else {
      assert.ok(after.longestGap < kRate * 0.02, `a gap of ${after.longestGap} samples`);
    }

    // Another tab in front: this one is hidden, and its PC goes on as a music player would.
    if (engineLacks('hiddenTab')) {
      t.diagnostic(`${engine}'s driver cannot put a page behind another: the hidden play is not tried`);
    } else {
      const other = await browser.browser.newPage();
      await other.bringToFront();
      await sleep(200);
      assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
      const hidden = { state: await page.evaluate(() => window.fmnoise.state()), at: Date.now() };
      await sleep(2000);
      const later = { state: await page.evaluate(() => window.fmnoise.state()), at: Date.now() };
      const hiddenRate = (later.state.virtualSeconds - hidden.state.virtualSeconds) / ((later.at - hidden.at) / 1000);
      assert.ok(hiddenRate > 0.8, `virtual time ran at ${hiddenRate} x the wall clock while hidden`);
      await other.close();
      await page.bringToFront();
      await page.waitForFunction(() => document.visibilityState === 'visible');
      assert.ok(later.state.underruns - hidden.state.underruns < kRate * 0.1, `${later.state.underruns} samples of silence`);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the inspector\'s panel shows and hides by Ctrl+F8 and by its button, beside or below the picture, and Ctrl+F8 never reaches the program', async () => {
    for (const viewport of [{ width: 1280, height: 600 }, { width: 390, height: 844 }]) {
      const label = `${viewport.width}x${viewport.height}`;
      const { page, problems } = await openPage(browser.browser, site.url, viewport);
      await page.goto(site.url);
      await page.evaluate(() => window.fmnoise.ready);
      await page.click('#start');
      await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
      const panel = () => page.evaluate(() => {
        const picture = document.getElementById('screen').getBoundingClientRect();
        const box = document.getElementById('panel').getBoundingClientRect();
        return { state: window.fmnoise.state().panel, shown: box.width > 0,
          beside: box.left >= picture.right - 1, below: box.top >= picture.bottom - 1 };
      });
      const ctrlF8 = async () => {
        await page.keyboard.down('Control');
        await page.keyboard.press('F8');
        await page.keyboard.up('Control');
        await sleep(300);
      };
      await ctrlF8();
      const shown = await panel();
      assert.equal(shown.state, true, label);
      assert.equal(shown.shown, true, label);
      assert.equal(viewport.width > viewport.height ? shown.beside : shown.below, true, label);
      assert.deepEqual(await layoutFaults(page), [], label);
      // What the panel draws, the whole of it, what its painter drew once (headings, the
      // legend) too: something of each quarter of its height in each half of its width is not
      // black.
      assert.deepEqual(await page.evaluate(() => {
        const panel = document.getElementById('panel');
        const quarter = panel.height / 4;
        const half = panel.width / 2;
        return [0, 1, 2, 3].flatMap((i) => [0, 1].map((j) => panel.getContext('2d')
          .getImageData(j * half, i * quarter, half, quarter).data
          .some((value, k) => k % 4 !== 3 && value > 0)));
      }), Array(8).fill(true), label);
      await page.screenshot({ path: path.join(folder, `panel-${label}.png`) });
      await ctrlF8();
      assert.deepEqual(await panel(), { state: false, shown: false, beside: false, below: false }, label);
      await page.click('#inspector');
      await sleep(300);
      assert.equal((await panel()).state, true, label);
      await page.click('#inspector');
      await sleep(300);
      assert.equal((await panel()).state, false, label);
      await expectOnlyTheEndingX(page);
      assert.deepEqual(problems, [], label);
      await page.close();
    }
  });

  test('the inspector\'s legend shows and hides with its panel, names every entry of the module\'s table, and says what one means on a tap, a hover or a key', async () => {
    const touch = { hasTouch: true, isMobile: true };
    for (const viewport of [{ width: 1280, height: 600 }, { width: 390, height: 844, ...touch },
      { width: 844, height: 390, ...touch }]) {
      const label = `${viewport.width}x${viewport.height}`;
      const { page, problems } = await openPage(browser.browser, site.url, viewport);
      await page.goto(site.url);
      await page.evaluate(() => window.fmnoise.ready);
      const press = (selector) => (viewport.hasTouch ? page.tap(selector) : page.click(selector));
      await press('#start');
      await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5);
      // The module's table as another worker of the module reads it.
      const table = await page.evaluate(() => new Promise((resolve) => {
        const module = new Worker('fmnoise.js');
        module.onmessage = (event) => {
          if (event.data.type === 'ready') {
            module.terminate();
            resolve(event.data.legend);
          }
        };
      }));
      assert.ok(table.length > 0, label);
      const legend = () => page.evaluate(() => {
        const box = document.getElementById('legend').getBoundingClientRect();
        return { shown: box.width > 0 && box.height > 0,
          chips: [...document.querySelectorAll('#legend-names button')]
            .map((chip) => ({ name: chip.textContent, title: chip.title })),
          meaning: document.getElementById('meaning').textContent };
      });
      assert.equal((await legend()).shown, false, label);
      await press('#inspector');
      await sleep(300);
      const shown = await legend();
      assert.equal(shown.shown, true, label);
      assert.equal(shown.chips.length, table.length, label);
      shown.chips.forEach((chip, i) => {
        assert.equal(chip.name, table[i].name, label);
        assert.ok(chip.title.includes(table[i].words) && chip.title.includes(table[i].unit),
          `${label}: ${chip.name} is "${chip.title}"`);
      });
      assert.deepEqual(await layoutFaults(page), [], label);
      // The last chip, the one most likely scrolled out of the legend's rows.
      const last = table.length - 1;
      const chip = `#legend-names button:nth-child(${last + 1})`;
      if (viewport.hasTouch) {
        await page.tap(chip);
      } else {
        await page.hover(chip);
      }
      const { meaning } = await legend();
      assert.ok(meaning.startsWith(table[last].name) && meaning.includes(table[last].words) &&
        meaning.includes(table[last].unit), `${label}: "${meaning}"`);
      await page.screenshot({ path: path.join(folder, `legend-${label}.png`) });
      if (!viewport.hasTouch) {
        // From a chip to the next by the arrow keys, which the PC never hears.
        await page.focus('#legend-names button');
        await page.keyboard.press('ArrowRight');
        assert.ok((await legend()).meaning.startsWith(`${table[1].name}:`), label);
        await page.keyboard.press('Enter');
        assert.equal(await page.evaluate(() => document.activeElement.textContent), table[1].name);
      }
      await press('#inspector');
      await sleep(300);
      assert.equal((await legend()).shown, false, label);
      await expectOnlyTheEndingX(page);
      assert.deepEqual(problems, [], label);
      await page.close();
    }
  });

  test('after one visit it loads and plays with the network cut', async () => {
    const own = await serveSite();  // a server of its own, to stop
    const { page } = await openPage(browser.browser, own.url);
    await page.goto(own.url);
    await page.evaluate(async () => {
      await window.fmnoise.ready;
      await navigator.serviceWorker.ready;
    });
    own.stop();
    await sleep(200);
    await page.reload();
    await page.evaluate(() => window.fmnoise.ready);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    await page.click('#start');
    // The play begins once the browser's sound has started (a second or two in some).
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.fmnoise.state().mode), 0x13);
    assert.match(await page.evaluate(() => fetch('manifest.webmanifest').then((r) => r.json()).then((m) => m.display)), /standalone/);
    await page.close();
  });

  test('a link carries a run: the play is the native run of its key script, "Copy link" gives it back, a bad value is refused by name', async () => {
    const script = '1s:K,2s:P,3s:X';
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(`${site.url}#core=mame&speed=2&keys=${script}`);
    await page.evaluate(() => window.fmnoise.ready);
    assert.equal(await page.$eval('#core', (select) => select.value), 'mame');
    await page.click('#start');
    // The demonstration starts on the text screen; X at 3 s brings the notes page.
    await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 1 &&
      window.fmnoise.state().mode !== 0x13, { timeout: 8000 });
    await page.click('#link');
    await page.waitForFunction(() => /#core=/.test(document.getElementById('status').textContent));
    const copied = new URL((await page.$eval('#status', (e) => e.textContent)).match(/http\S+/)[0]);
    const fields = new URLSearchParams(copied.hash.slice(1));
    assert.deepEqual([fields.get('core'), fields.get('speed')], ['mame', '2'], copied.hash);
    // The keys by pass, as --record-keys records them, replay the link's run exactly.
    const linked = nativeRun({ opl: 'mame', speed: 2, keys: script }, folder);
    const replayed = nativeRun({ opl: 'mame', speed: 2, keys: fields.get('keys') }, folder);
    assert.match(fields.get('keys'), /^p\d+:K,p\d+:P,p\d+:X$/);
    assert.equal(createHash('sha256').update(replayed.trace).digest('hex'),
      createHash('sha256').update(linked.trace).digest('hex'), fields.get('keys'));
    assert.deepEqual(problems, []);
    await page.close();

    const refused = [
      ['core=ymf262&keys=1s:K', /--opl ymf262: not an emulator core \(/],
      ['core=mame&speed=fast', /--speed fast: not a speed from 0.001 to 1000/],
      ['speed=0', /--speed 0: not a speed from 0.001 to 1000/],
      ['keys=1s:Foo', /--keys: item 1 '1s:Foo': unknown key 'Foo'/],
      ['core=mame&volume=3', /volume: not a field of a link \(keys, speed, core\)/],
    ];
    for (const [fragment, line] of refused) {
      const { page: refusing, problems: refusingProblems } = await openPage(browser.browser, site.url);
      await refusing.goto(`${site.url}#${fragment}`);
      await refusing.evaluate(() => window.fmnoise.ready);
      const status = await refusing.$eval('#status', (e) => e.checkVisibility() && e.textContent);
      assert.match(status, line, fragment);
      assert.match(status, /defaults/, fragment);
      assert.equal(await refusing.$eval('#core', (select) => select.value), 'nuked', fragment);
      if (fragment === refused[0][0]) {
        // and it plays: the defaults' run, no key of the link
        await refusing.click('#start');
        await refusing.waitForFunction(() => window.fmnoise.state().virtualSeconds > 1.2);
        assert.equal((await refusing.evaluate(() => window.fmnoise.state())).keys, '', fragment);
      }
      assert.deepEqual(refusingProblems, [], fragment);
      await refusing.close();
    }
  });

  test('the core, the volume, mute and the panel are kept for the next visit', async () => {
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(site.url);
    await page.evaluate(() => window.fmnoise.ready);
    await page.select('#core', 'woody');
    await page.$eval('#volume', (slider) => {
      slider.value = '0.3';
      slider.dispatchEvent(new Event('input'));
    });
    await page.click('#mute');
    await page.click('#inspector');
    await page.reload();
    await page.evaluate(() => window.fmnoise.ready);
    const kept = () => page.evaluate(() => ({
      core: document.getElementById('core').value,
      volume: document.getElementById('volume').value,
      muted: document.getElementById('mute').getAttribute('aria-pressed'),
      panel: document.body.dataset.panel,
    }));
    assert.deepEqual(await kept(), { core: 'woody', volume: '0.3', muted: 'true', panel: 'shown' });
    // A link's core is the link's, not a new choice to keep.
    await page.goto(`${site.url}#core=mame`);
    await page.reload();
    await page.evaluate(() => window.fmnoise.ready);
    assert.equal((await kept()).core, 'mame');
    await page.goto(site.url);
    await page.reload();
    await page.evaluate(() => window.fmnoise.ready);
    assert.equal((await kept()).core, 'woody');
    await page.evaluate(() => localStorage.clear());  // the other tests' defaults
    assert.deepEqual(problems, []);
    await page.close();
  });
});
