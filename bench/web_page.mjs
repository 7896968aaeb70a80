// The web page's figures (bench/web-page): the site's size, the time from load to ready, a
// headless run in the page against the native binary, and, while the live play goes on, the
// browser's CPU share (all its processes), how soon a key is heard (median and worst of ten) and
// the longest gap in the sound while the page's main thread is held up for 300 ms; last, the live
// play with the inspector's panel shown and without, in turn: the frames the page draws a second,
// the samples of silence and the browser's CPU.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, openPage, serveSite } from '../tests/web/browser.mjs';

const site = process.env.FMNOISE_SITE || 'build-web/site';
const binary = process.env.FMNOISE_BINARY || 'build/src/fmnoise';
const kLoads = 5;
const kPlaySeconds = 10;
const kKeyPresses = 10;
const kClockTicks = 100;  // USER_HZ: /proc's CPU times are in these
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const wav = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'fmnoise-bench-')), 'run.wav');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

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

let raw = 0;
let gzipped = 0;
for (const file of fs.readdirSync(site)) {
  const bytes = fs.readFileSync(path.join(site, file));
  raw += bytes.length;
  gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
}
console.log(`== the site: ${(raw / 1024).toFixed(0)} KiB, ${(gzipped / 1024).toFixed(0)} KiB gzipped (${fs.readdirSync(site).join(', ')})`);

const server = await serveSite(site);
const chromium = await launchBrowser();
try {
  const readyTimes = [];
  for (let i = 0; i < kLoads; ++i) {
    const context = await chromium.browser.createBrowserContext();  // nothing cached
    const { page } = await openPage(context, server.url);
    const started = Date.now();
    await page.goto(server.url);
    await page.evaluate(() => window.fmnoise.ready);
    readyTimes.push(Date.now() - started);
    await context.close();
  }
  console.log(`== from load to fmnoise.ready, uncached, from this machine's loopback: median ${median(readyTimes)} ms of ${readyTimes.join(', ')}`);

  const { page } = await openPage(chromium.browser, server.url);
  await page.goto(server.url);
  await page.evaluate(() => window.fmnoise.ready);
  for (const opl of ['nuked', 'mame']) {
    const inPage = await page.evaluate(async (opl) => {
      const started = performance.now();
      await window.fmnoise.run({ seconds: 10, opl, audio: true });
      return (performance.now() - started) / 1000;
    }, opl);
    const started = process.hrtime.bigint();
    execFileSync(binary, ['--headless', '--seconds', '10', '--opl', opl, '--audio', wav]);
    const native = Number(process.hrtime.bigint() - started) / 1e9;
    console.log(`== a headless run of 10 virtual seconds with WAV, --opl ${opl}: ${inPage.toFixed(3)} s in the page, ${native.toFixed(3)} s native (wall): ${(inPage / native).toFixed(2)} times native, ${(10 / inPage).toFixed(1)} times real time`);
  }

  const latency = await page.evaluate(() => {
    const context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
    const figures = { base: context.baseLatency * 1000, output: (context.outputLatency || 0) * 1000 };
    context.close();
    return figures;
  });
  console.log(`== the browser's own output latency: base ${latency.base.toFixed(1)} ms + output ${latency.output.toFixed(1)} ms`);

  // The live play with each core, in a page of its own (the core is chosen before a play).
  for (const opl of ['nuked', 'mame']) {
    const { page: player } = await openPage(chromium.browser, server.url);
    await player.goto(server.url);
    await player.evaluate(() => window.fmnoise.ready);
    await player.select('#core', opl);
    await player.click('#start');
    await sleep(1000);
    const browserPid = chromium.browser.process().pid;
    const cpuBefore = treeCpuSeconds(browserPid);
    const wallBefore = Date.now();
    await sleep(kPlaySeconds * 1000);
    const share = cpuSecondsBetween(cpuBefore, treeCpuSeconds(browserPid)) /
      ((Date.now() - wallBefore) / 1000);
    console.log(`== the live play, ${kPlaySeconds} s, --opl ${opl}: the browser's processes ${(100 * share).toFixed(1)} % of one core`);

    // A key is heard when its sound has left the worklet (the page says when that was) and the
    // device has played what it holds.
    const heard = [];
    for (let i = 0; i < kKeyPresses; ++i) {
      await player.keyboard.press('K');
      await sleep(400);
      heard.push((await player.evaluate(() => window.fmnoise.state().keyLatency)) + latency.base + latency.output);
    }
    console.log(`   key to sound: median ${median(heard).toFixed(1)} ms, worst ${Math.max(...heard).toFixed(1)} ms of ${heard.map((ms) => ms.toFixed(1)).join(', ')} (the device's ${(latency.base + latency.output).toFixed(1)} ms included)`);

    const before = await player.evaluate(() => window.fmnoise.state());
    await player.evaluate(() => {
      for (const end = performance.now() + 300; performance.now() < end;) {
        // busy
      }
    });
    await sleep(500);
    const after = await player.evaluate(() => window.fmnoise.state());
    console.log(`   a 300 ms stall of the main thread: ${after.underruns - before.underruns} samples of silence, the longest gap of the play ${(1000 * after.longestGap / 48000).toFixed(1)} ms`);
    await player.close();
  }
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
  for (let run = 0; run < 2; ++run) {
    for (const panel of [false, true]) {
      const context = await chromium.browser.createBrowserContext();  // no panel kept shown
      const { page: player } = await openPage(context, server.url, { width: 1280, height: 800 });
      await player.evaluateOnNewDocument(countFrames);
      await player.goto(server.url);
      await player.evaluate(() => window.fmnoise.ready);
      await player.click('#start');
      if (panel) {
        await player.click('#inspector');
      }
      await sleep(2000);
      const browserPid = chromium.browser.process().pid;
      const cpuBefore = treeCpuSeconds(browserPid);
      const before = await player.evaluate(() => ({ ...window.fmnoise.state(), frames: window.framesDrawn }));
      const wallBefore = Date.now();
      await sleep(kPlaySeconds * 1000);
      const seconds = (Date.now() - wallBefore) / 1000;
      const after = await player.evaluate(() => ({ ...window.fmnoise.state(), frames: window.framesDrawn }));
      const share = cpuSecondsBetween(cpuBefore, treeCpuSeconds(browserPid)) / seconds;
      console.log(`== the live play at 1280x800, ${kPlaySeconds} s, --opl nuked, the panel ${panel ? 'shown' : 'hidden'}: ${((after.frames - before.frames) / seconds).toFixed(1)} frames drawn a second, ${after.underruns - before.underruns} samples of silence, the browser's processes ${(100 * share).toFixed(1)} % of one core`);
      await context.close();
    }
  }
} finally {
  await chromium.close();
  server.stop();
  fs.rmSync(path.dirname(wav), { recursive: true, force: true });
}
