// The web page's figures (bench/web-page), in each engine of FMNOISE_ENGINES (all three by
// default, one after the other, each playing to a PulseAudio server of its own, or to none with
// FMNOISE_BENCH_SOUND=none, where a browser makes a device of its own or has none): the site's
// size, the time from load to ready, a headless run in the page against the native binary, and,
// while the live play goes on, the browser's CPU share (all its processes), how soon a key is
// heard and the longest gap in the sound while the page's main thread is held up for 300 ms;
// last, the live play with the inspector's panel shown and without, in turn: the frames the page
// draws a second, the samples of silence and the browser's CPU.
//
// A key is heard when its retrigger leaves the device: the retrigger is the first sample where
// the headless run of the play's recorded keys departs from the same run without that press
// (as bench/latency finds it for the window), and the moment the live play's sample of that
// number left is the playing context's (fmnoise.heard: its output timestamp, which counts the
// device's output latency). Each press is timed from its KeyboardEvent's timeStamp.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { kEngines, launchBrowser, openPage, serveSite } from '../tests/web/browser.mjs';

const site = process.env.FMNOISE_SITE || 'build-web/site';
const binary = process.env.FMNOISE_BINARY || 'build/src/fmnoise';
const engines = (process.env.FMNOISE_ENGINES || kEngines.join(' ')).split(/[ ,]+/).filter(Boolean);
const kLoads = 3;
const kPlaySeconds = 10;
const kPauses = [1370, 1110, 930, 1290, 1070, 1190, 970, 1330, 1020, 1230];  // between presses
const kClockTicks = 100;  // USER_HZ: /proc's CPU times are in these
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const wav = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'fmnoise-bench-')), 'run.wav');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// The CPU seconds so far of a process and each of its descendants, by process id.
function treeCpuSeconds(root) {
  const children = new Map();
  const cpu = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      cpu.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / kClockTicks);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Map();
  for (const pending = [root]; pending.length > 0;) {
    const pid = pending.pop();
    tree.set(pid, cpu.get(pid) || 0);
    pending.push(...(children.get(pid) || []));
  }
  return tree;
}

// The CPU seconds the processes spent between two looks (a process that ended meanwhile is
// left out; one that started counts whole).
function cpuSecondsBetween(before, after) {
  let total = 0;
  for (const [pid, seconds] of after) {
    total += seconds - (before.get(pid) || 0);
  }
  return total;
}

// The samples of the play at which each of its recorded key presses is first heard: where the
// headless run of the keys up to it departs from the run of those before it.
async function retriggers(page, keys, seconds) {
  const presses = keys.trim().split('\n');
  return page.evaluate(async (presses, seconds) => {
    const samples = async (keys) => {
      const { wav } = await window.fmnoise.run({ seconds, audio: true,
        ...(keys.length > 0 ? { keys: keys.join('\n') } : {}) });
      // The samples are the RIFF file's data chunk.
      const view = new DataView(wav.buffer, wav.byteOffset, wav.length);
      let at = 12;
      while (String.fromCharCode(...wav.subarray(at, at + 4)) !== 'data') {
        at += 8 + view.getUint32(at + 4, true);
      }
      return new Int16Array(wav.buffer, wav.byteOffset + at + 8, view.getUint32(at + 4, true) >> 1);
    };
    const found = [];
    let without = await samples([]);
    for (let i = 0; i < presses.length; ++i) {
      const withIt = await samples(presses.slice(0, i + 1));
      let at = 0;
      while (at < withIt.length && withIt[at] === without[at]) {
        ++at;
      }
      found.push(at);
      without = withIt;
    }
    return found;
  }, presses, seconds);
}

let raw = 0;
let gzipped = 0;
for (const file of fs.readdirSync(site)) {
  const bytes = fs.readFileSync(path.join(site, file));
  raw += bytes.length;
  gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
}
console.log(`== the site: ${(raw / 1024).toFixed(0)} KiB, ${(gzipped / 1024).toFixed(0)} KiB gzipped (${fs.readdirSync(site).join(', ')})`);

const server = await serveSite(site);
try {
  for (const engine of engines) {
    const browser = await launchBrowser({ engine, sound: process.env.FMNOISE_BENCH_SOUND !== 'none' });
    try {
      console.log(`==== ${engine}`);
      const readyTimes = [];
      for (let i = 0; i < kLoads; ++i) {
        // A context of its own where the driver has them: nothing cached.
        const context = browser.browser.createBrowserContext ? await browser.browser.createBrowserContext() : null;
        const { page } = await openPage(context || browser.browser, server.url);
        const started = Date.now();
        await page.goto(server.url);
        await page.evaluate(() => window.fmnoise.ready);
        readyTimes.push(Date.now() - started);
        await (context || page).close();
      }
      console.log(`== from load to fmnoise.ready, from this machine's loopback: median ${median(readyTimes)} ms of ${readyTimes.join(', ')}`);

      // The live play, in a page of its own.
      const { page: player } = await openPage(browser.browser, server.url);
      await player.goto(server.url);
      await player.evaluate(() => {
        window.presses = [];
        window.addEventListener('keydown', (event) => event.key === 'K' && window.presses.push(event.timeStamp), true);
        return window.fmnoise.ready;
      });
      await player.click('#start');
      await player.waitForFunction(() => window.fmnoise.state().virtualSeconds > 1, { timeout: 20000 });
      const cpuBefore = treeCpuSeconds(browser.pid);
      const wallBefore = Date.now();
      await sleep(kPlaySeconds * 1000);
      const share = cpuSecondsBetween(cpuBefore, treeCpuSeconds(browser.pid)) /
        ((Date.now() - wallBefore) / 1000);
      const context = await player.evaluate(() => window.fmnoise.state());
      console.log(`== the live play, ${kPlaySeconds} s: the browser's processes ${(100 * share).toFixed(1)} % of one core; ${context.underruns} samples filled with silence, the longest gap ${context.longestGap}`);

      for (const pause of kPauses) {
        await sleep(pause);
        await player.keyboard.press('K');
      }
      await sleep(1000);
      const { keys, virtualSeconds } = await player.evaluate(() => window.fmnoise.state());
      const pressed = await player.evaluate(() => window.presses);

      const { page } = await openPage(browser.browser, server.url);
      await page.goto(server.url);
      await page.evaluate(() => window.fmnoise.ready);
      const inPage = await page.evaluate(async () => {
        const started = performance.now();
        await window.fmnoise.run({ seconds: 10, audio: true });
        return (performance.now() - started) / 1000;
      });
      const started = process.hrtime.bigint();
      execFileSync(binary, ['--headless', '--seconds', '10', '--audio', wav]);
      const native = Number(process.hrtime.bigint() - started) / 1e9;
      console.log(`== a headless run of 10 virtual seconds with WAV: ${inPage.toFixed(3)} s in the page, ${native.toFixed(3)} s native (wall): ${(inPage / native).toFixed(2)} times native`);


      // In the other page: a headless run holds up the worker it runs in, the play's.
      const samples = await retriggers(page, keys, Math.ceil(virtualSeconds));
      const heard = await player.evaluate((samples) => Promise.all(samples.map((sample) => window.fmnoise.heard(sample))), samples);
      const latency = await player.evaluate(() => window.fmnoise.state());
      if (heard.includes(null) || heard.length !== pressed.length) {
        throw new Error(`the presses ${pressed.join(', ')} were heard at ${heard.join(', ')}`);
      }
      const delays = heard.map((at, i) => at - pressed[i]);
      const before = delays.map((delay) => delay - latency.outputLatency);
      console.log(`   key to sound, counted whole: median ${ms(median(delays))}, worst ${ms(Math.max(...delays))} of ${delays.map((d) => d.toFixed(1)).join(', ')}`);
      console.log(`   without the output latency the context reports (${ms(latency.outputLatency)}): median ${ms(median(before))}, worst ${ms(Math.max(...before))}; the worklet's margin ${latency.margin} samples`);

      const stalled = await player.evaluate(() => window.fmnoise.state());
      await player.evaluate(() => {
        for (const end = performance.now() + 300; performance.now() < end;) {
          // busy
        }
      });
      await sleep(500);
      const after = await player.evaluate(() => window.fmnoise.state());
      console.log(`   a 300 ms stall of the main thread: ${after.underruns - stalled.underruns} samples of silence, the longest gap of the play ${ms(1000 * after.longestGap / 48000)}`);
      await player.close();
      await page.close();

      // Each drawing of the picture's canvas counted, from the page's first script on.
      const countFrames = () => {
        window.framesDrawn = 0;
        const drawImage = CanvasRenderingContext2D.prototype.drawImage;
        CanvasRenderingContext2D.prototype.drawImage = function (...args) {
          if (this.canvas.id === 'screen') {
            ++window.framesDrawn;
          }
          return drawImage.apply(this, args);
        };
      };
      for (let run = 0; run < 2 && browser.browser.createBrowserContext; ++run) {
        for (const panel of [false, true]) {
          const context = await browser.browser.createBrowserContext();  // no panel kept shown
          const { page: shown } = await openPage(context, server.url, { width: 1280, height: 800 });
          await shown.evaluateOnNewDocument(countFrames);
          await shown.goto(server.url);
          await shown.evaluate(() => window.fmnoise.ready);
          await shown.click('#start');
          if (panel) {
            await shown.click('#inspector');
          }
          await sleep(2000);
          const cpuFrom = treeCpuSeconds(browser.pid);
          const from = await shown.evaluate(() => ({ ...window.fmnoise.state(), frames: window.framesDrawn }));
          const wallFrom = Date.now();
          await sleep(kPlaySeconds * 1000);
          const seconds = (Date.now() - wallFrom) / 1000;
          const to = await shown.evaluate(() => ({ ...window.fmnoise.state(), frames: window.framesDrawn }));
          const used = cpuSecondsBetween(cpuFrom, treeCpuSeconds(browser.pid)) / seconds;
          console.log(`== the live play at 1280x800, ${kPlaySeconds} s, the panel ${panel ? 'shown' : 'hidden'}: ${((to.frames - from.frames) / seconds).toFixed(1)} frames drawn a second, ${to.underruns - from.underruns} samples of silence, the browser's processes ${(100 * used).toFixed(1)} % of one core`);
          await context.close();
        }
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  server.stop();
  fs.rmSync(path.dirname(wav), { recursive: true, force: true });
}
