// The page's sound as it reaches the destination, in a browser (FMNOISE_ENGINE;
// tests/web/browser.mjs): no gap in the first seconds of a play, alone, with the inspector's
// panel, beside a second tab's play and after a reload with the network cut; a play without a
// sound device that goes on by the clock and says so; a speed the browser cannot keep, said.
// Run by make web-test in each engine.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { engine, engineLacks, launchBrowser, openPage, serveSite } from './browser.mjs';

const kBinary = process.env.FMNOISE_BINARY || 'build/src/fmnoise';
const kRate = 48000;
const kLongestSilence = 128;  // samples: a render quantum
// The stretch of the play looked at, from its first sound: the program's own opening silence
// is over by then (the native run's sound shows it, below).
const kFromSeconds = 0.2;
const kToSeconds = 3.2;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The silent stretches longer than kLongestSilence in 16-bit samples from `from` to `to`.
function silences(samples, from, to) {
  const found = [];
  let run = 0;
  for (let i = from; i < Math.min(to, samples.length); ++i) {
    run = samples[i] === 0 ? run + 1 : 0;
    if (run === kLongestSilence + 1) {
      found.push(i - kLongestSilence);
    }
  }
  return found;
}

// Put in a page before its first gesture: whatever the page connects to its context's
// destination is also connected to a worklet of the test's own, which records the silent
// stretches longer than kLongestSilence of what it hears, from its first sound on, in samples
// since then. `window.soundHeard()` gives them and how many samples it has heard since.
function listenAtDestination(longest) {
  const tap = `class Tap extends AudioWorkletProcessor {
    constructor() {
      super();
      Object.assign(this, { heard: -1, run: 0, stretches: [] });
      this.port.onmessage = () => this.port.postMessage({ heard: this.heard, stretches: this.stretches });
    }
    process(inputs) {
      const channel = inputs[0][0];
      for (let i = 0; i < 128; ++i) {
        const silent = channel === undefined || channel[i] === 0;
        if (this.heard < 0 && silent) {
          continue;
        }
        this.heard += 1;
        if (!silent) {
          if (this.run > ${longest}) {
            this.stretches.push({ at: this.heard - this.run, samples: this.run });
          }
          this.run = 0;
        } else {
          this.run += 1;
        }
      }
      return true;
    }
  }
  registerProcessor('fmnoise-test-tap', Tap);`;
  const tapUrl = URL.createObjectURL(new Blob([tap], { type: 'application/javascript' }));
  const addModule = AudioWorklet.prototype.addModule;
  AudioWorklet.prototype.addModule = function (url, ...rest) {
    return addModule.call(this, tapUrl).then(() => addModule.call(this, url, ...rest));
  };
  const connect = AudioNode.prototype.connect;
  let listener = null;
  AudioNode.prototype.connect = function (to, ...rest) {
    if (to instanceof AudioDestinationNode && listener === null) {
      listener = new AudioWorkletNode(to.context, 'fmnoise-test-tap', { outputChannelCount: [1] });
      connect.call(this, listener);
      connect.call(listener, to);
    }
    return connect.call(this, to, ...rest);
  };
  window.soundHeard = () => new Promise((resolve) => {
    if (listener === null) {
      resolve({ heard: -1, stretches: [] });
      return;
    }
    listener.port.onmessage = (event) => resolve(event.data);
    listener.port.postMessage(null);
  });
}

// Starts the play of an open page, listening at its destination, and gives what was heard
// once its first kToSeconds have been.
async function firstSeconds(page, start = () => page.click('#start')) {
  await page.evaluate(() => window.fmnoise.ready);
  await page.evaluate(listenAtDestination, kLongestSilence);
  await start();
  return heardUntil(page, kToSeconds);
}

async function heardUntil(page, seconds) {
  for (let tries = 0; tries < 200; ++tries) {
    const heard = await page.evaluate(() => window.soundHeard());
    if (heard.heard >= seconds * kRate) {
      return heard;
    }
    await sleep(100);
  }
  assert.fail(`the page's sound did not reach ${seconds} s`);
}

const gapsIn = (heard) => heard.stretches
  .filter((stretch) => stretch.at + stretch.samples > kFromSeconds * kRate && stretch.at < kToSeconds * kRate);

// No gap in what was heard; where the engine carries the sound through the page's main thread
// (WebKit), the gaps a busy main thread makes are said, not failed.
function expectNoGap(t, heard, label) {
  if (engineLacks('soundBesideMainThread')) {
    t.diagnostic(`${label}: ${engine} passes the sound through the main thread; its gaps: ${JSON.stringify(gapsIn(heard))}`);
  } else {
    assert.deepEqual(gapsIn(heard), [], label);
  }
}

describe(`the page's sound in ${engine}`, () => {
  let site;
  let browser;
  let folder;

  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fmnoise-sound-test-'));
    site = await serveSite();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    site?.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test('the program\'s own sound has no silence over a render quantum in the stretch looked at', () => {
    const wav = path.join(folder, 'run.wav');
    execFileSync(kBinary, ['--headless', '--seconds', String(kToSeconds + 0.5), '--audio', wav]);
    const bytes = fs.readFileSync(wav);
    // The samples are the RIFF file's data chunk.
    let at = 12;
    while (bytes.toString('latin1', at, at + 4) !== 'data') {
      at += 8 + bytes.readUInt32LE(at + 4);
    }
    const samples = new Int16Array(bytes.buffer, bytes.byteOffset + at + 8, bytes.readUInt32LE(at + 4) / 2);
    const first = samples.findIndex((sample) => sample !== 0);
    assert.deepEqual(silences(samples, first + (kFromSeconds - 0.05) * kRate,
      first + (kToSeconds + 0.1) * kRate), []);
  });

  // Each case: how its page is made ready, and how its play is started.
  const cases = [
    ['a play alone', {}],
    ['a play with the inspector\'s panel shown', {
      prepare: (page) => page.evaluate(() => localStorage.setItem('fmnoise.panel', 'true')),
    }],
    ['a play beside another tab\'s, started meanwhile', { beside: true }],
  ];
  for (const [label, { prepare, beside }] of cases) {
    test(`an analyser at the destination hears no gap in the first seconds of ${label}`, async (t) => {
      const { page, problems } = await openPage(browser.browser, site.url);
      await page.goto(site.url);
      if (prepare) {
        await prepare(page);
        await page.reload();
      }
      let other = null;
      const heard = await firstSeconds(page, async () => {
        await page.click('#start');
        if (beside) {
          await sleep(1000);
          other = await openPage(browser.browser, site.url);
          await other.page.goto(site.url);
          other.heard = firstSeconds(other.page);
        }
      });
      expectNoGap(t, heard, label);
      if (other !== null) {
        const otherHeard = await other.heard;
        expectNoGap(t, await heardUntil(page, kToSeconds + 2), `${label}: the first tab`);
        expectNoGap(t, otherHeard, `${label}: the second tab`);
        assert.deepEqual(other.problems, []);
        await other.page.close();
      }
      await page.evaluate(() => localStorage.clear());
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  test('after a reload with the network cut, the play has no gap in its first seconds either', async (t) => {
    const own = await serveSite();  // a server of its own, to stop
    const { page, problems } = await openPage(browser.browser, own.url);
    await page.goto(own.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    own.stop();
    await sleep(200);
    await page.reload();
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    expectNoGap(t, await firstSeconds(page), 'after the reload');
    assert.deepEqual(problems.filter((problem) => !problem.startsWith('request failed')), []);
    await page.close();
  });

  test('a speed the browser cannot keep is said on the page', async () => {
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(`${site.url}#speed=1000`);
    await page.evaluate(() => window.fmnoise.ready);
    await page.click('#start');
    await page.waitForFunction(() => /keeps only 1\/\d+ of real time/
      .test(document.getElementById('status').textContent), { timeout: 15000 });
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe(`the page without a sound device, in ${engine}`, () => {
  test('plays on by the clock, in real time, and says that it has no sound', async () => {
    const site = await serveSite();
    const browser = await launchBrowser({ sound: false });
    try {
      const { page, problems } = await openPage(browser.browser, site.url);
      await page.goto(site.url);
      await page.evaluate(() => window.fmnoise.ready);
      await page.click('#start');
      await page.waitForFunction(() => window.fmnoise.state().virtualSeconds > 0.5, { timeout: 10000 });
      const first = { state: await page.evaluate(() => window.fmnoise.state()), at: Date.now() };
      await sleep(2000);
      const second = { state: await page.evaluate(() => window.fmnoise.state()), at: Date.now() };
      const pace = (second.state.virtualSeconds - first.state.virtualSeconds) / ((second.at - first.at) / 1000);
      assert.ok(Math.abs(pace - 1) < 0.1, `virtual time ran at ${pace} x the wall clock`);
      // A browser may play to a device of its own making (Chromium does): then the sound is
      // the clock and nothing is to be said.
      const status = await page.$eval('#status', (element) => element.textContent);
      assert.equal(/No sound/.test(status), !second.state.sound, `${status}, sound ${second.state.sound}`);
      assert.deepEqual(problems, []);
      await page.close();
    } finally {
      await browser.close();
      site.stop();
    }
  });
});
