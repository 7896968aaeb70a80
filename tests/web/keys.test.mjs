// The page's keys in each engine: every chord of the BIOS's tables (tests/pc_keyboard.h,
// read here) typed into the live play reaches the program with the BIOS's codes, is kept by its
// whole key word and replays to the play's run; each hotkey's chord, as the buttons' titles
// name them, does what its button does and never reaches the program. Run by make test:
//   FMNOISE_SITE=build-web/site FMNOISE_BINARY=build/src/fmnoise node --test tests/web/keys.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { driverCannotType, driverKey, engine, engineLacks, launchBrowser, openPage, serveSite } from './browser.mjs';

const kBinary = process.env.FMNOISE_BINARY || 'build/src/fmnoise';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const source = (name) => fs.readFileSync(new URL(`../../${name}`, import.meta.url), 'utf8');

// The chords of tests/pc_keyboard.h's table, as its PcChords() makes them: each cell with a
// key word, and Alt with Shift on the keys that type characters (Alt's word).
function pcChords() {
  const table = source('tests/pc_keyboard.h');
  const rows = table.slice(table.indexOf('kPcKeyRows[] = {'), table.indexOf('};', table.indexOf('kPcKeyRows')));
  const chords = [];
  const cell = /\{"((?:[^"\\]|\\.)*)",\s*(\w+),\s*(\w+),\s*(\w+),\s*(\w+)\}/g;
  for (const [, quoted, ...words] of rows.matchAll(cell)) {
    const key = quoted.replace(/\\(.)/g, '$1');
    const held = [[], ['Shift'], ['Control'], ['Alt']];
    if (key.length === 1) {
      held.push(['Alt', 'Shift']);
      words.push(words[3]);
    }
    words.forEach((word, i) => {
      if (word !== 'kNoKey') {
        const value = Number(word);
        chords.push({ key, held: held[i], scan: value >> 8, character: value & 0xFF });
      }
    });
  }
  return chords;
}

// A chord's name in the table's words and its key word: "Ctrl+Keypad/ 95/00".
const hex = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');
const heldName = { Shift: 'Shift+', Control: 'Ctrl+', Alt: 'Alt+' };
const describeChord = (c) => `${c.held.map((h) => heldName[h]).join('')}${c.key} ${hex(c.scan)}/${hex(c.character)}`;
// The trace's line of a key that a pass read.
const keyLine = (c) => (c.character !== 0 ? `key ${hex(c.character)}` : `key 00 ${hex(c.scan)}`);

// The keys of the keyboard as puppeteer names them (its US layout's key codes).
const kNamed = {
  Esc: 'Escape', PrtSc: 'PrintScreen', ScrollLock: 'ScrollLock', Pause: 'Pause', '`': 'Backquote',
  '-': 'Minus', '=': 'Equal', Backspace: 'Backspace', Tab: 'Tab', '[': 'BracketLeft',
  ']': 'BracketRight', '\\': 'Backslash', ';': 'Semicolon', "'": 'Quote', Enter: 'Enter',
  ',': 'Comma', '.': 'Period', '/': 'Slash', Space: 'Space', Ins: 'Insert', Home: 'Home',
  PgUp: 'PageUp', Del: 'Delete', End: 'End', PgDn: 'PageDown', Up: 'ArrowUp', Left: 'ArrowLeft',
  Down: 'ArrowDown', Right: 'ArrowRight', 'Keypad/': 'NumpadDivide', 'Keypad*': 'NumpadMultiply',
  'Keypad-': 'NumpadSubtract', 'Keypad+': 'NumpadAdd', KeypadEnter: 'NumpadEnter',
  'Keypad.': 'NumpadDecimal',
};
function puppeteerKey(key) {
  if (kNamed[key]) {
    return kNamed[key];
  }
  if (/^Keypad\d$/.test(key)) {
    return `Numpad${key.at(-1)}`;
  }
  if (/^[a-z]$/.test(key)) {
    return `Key${key.toUpperCase()}`;
  }
  if (/^\d$/.test(key)) {
    return `Digit${key}`;
  }
  return key;  // F1-F12
}

async function typeChord(page, key, held) {
  for (const modifier of held) {
    await page.keyboard.down(modifier);
  }
  await page.keyboard.press(driverKey(puppeteerKey(key)));
  for (const modifier of [...held].reverse()) {
    await page.keyboard.up(modifier);
  }
}

// The page's hotkeys as its buttons' titles name them ("Alt+Enter or F11"), by button.
function buttonChords() {
  const html = source('web/index.html');
  const buttons = [];
  for (const [, id, title] of html.matchAll(/<button id="(\w+)"[^>]*title="([^"]*)"/g)) {
    if (!/^((Ctrl|Alt|Shift)\+)*\w+( or ((Ctrl|Alt|Shift)\+)*\w+)*$/.test(title)) {
      continue;  // a title that names no chord
    }
    const chords = title.split(' or ').map((chord) => {
      const parts = chord.split('+');
      const names = { Ctrl: 'Control', Alt: 'Alt', Shift: 'Shift' };
      return { key: parts.at(-1), held: parts.slice(0, -1).map((p) => names[p]) };
    });
    buttons.push({ id, chords });
  }
  return buttons;
}

const sameHeld = (a, b) => [...a].sort().join() === [...b].sort().join();

// Chords a page never sees: F12 alone stays the browser's (its developer tools), Tab and
// Shift+Tab move the focus between the picture and the controls.
const kBrowsers = [{ key: 'F12', held: [] }, { key: 'Tab', held: [] }, { key: 'Tab', held: ['Shift'] }];

// The chords in runs of their own: a key that ends the demonstration (ESC's character, X)
// ends the main loop and the next ends the final wait (as tests/pc_keyboard.h's LiveRunsOf).
function liveRuns(chords) {
  const ending = chords.filter((c) => c.character === 0x1B || c.character === 0x58);
  const others = chords.filter((c) => !ending.includes(c));
  if (ending.length % 2 === 1) {
    ending.push({ key: 'q', held: [], scan: 0x10, character: 0x71 });
  }
  const runs = [];
  for (let i = 0; i < ending.length; i += 2) {
    runs.push([...(i === 0 ? others : []), ending[i], ending[i + 1]]);
  }
  return runs;
}

describe('the page\'s keys', () => {
  let site;
  let browser;
  let folder;

  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fmnoise-keys-test-'));
    fs.mkdirSync(path.join(folder, 'downloads'));
    site = await serveSite();
    browser = await launchBrowser({ downloads: path.join(folder, 'downloads') });
  });
  after(async () => {
    await browser?.close();
    site?.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test('every chord of the BIOS\'s tables reaches the live play with the BIOS\'s codes, by its whole key word, and its keys replay to the same run', async (t) => {
    if (engineLacks('wholeKeyboard')) {
      t.skip(`${engine}'s driver cannot type every key of the keyboard by its code`);
      return;
    }
    const hotkeys = buttonChords().flatMap((button) => button.chords);
    const notOurs = [...hotkeys, ...kBrowsers];
    const ours = pcChords().filter((c) => !notOurs.some((n) => n.key === c.key && sameHeld(n.held, c.held)));
    assert.equal(ours.length, 384 - 9);  // Alt+Enter, F11, Ctrl+F5 .. Ctrl+F8; F12, Tab, Shift+Tab
    const chords = ours.filter((c) => !driverCannotType(puppeteerKey(c.key)));
    if (chords.length < ours.length) {
      const left = [...new Set(ours.filter((c) => !chords.includes(c)).map((c) => c.key))];
      t.diagnostic(`${engine}'s driver cannot type ${left.join(', ')}: ${ours.length - chords.length} chords left out`);
    }
    const { page, problems } = await openPage(browser.browser, site.url);
    await page.goto(site.url);
    await page.evaluate(() => window.fmnoise.ready);
    // Each key word by one name, and each name one key word, over every run: a key typed with
    // another key's scan code (the main row's 7 for the keypad's) shows in its name, which the
    // trace's key text cannot show.
    const namesOfWords = new Map();
    const wordsOfNames = new Map();
    const note = (map, from, to) => map.set(from, new Set([...(map.get(from) ?? []), to]));
    for (const [r, typed] of liveRuns(chords).entries()) {
      await page.click(r === 0 ? '#start' : '#again');
      await page.waitForFunction(() => window.fmnoise.state().mode === 0x13, { timeout: 10000 });
      await sleep(300);
      for (const chord of typed) {
        await typeChord(page, chord.key, chord.held);
        await sleep(25);
      }
      await page.waitForSelector('#again', { visible: true, timeout: 10000 });
      const played = await page.evaluate(() => window.fmnoise.state());
      // The play's keys as a key script, each by its whole key word: the replay reads them back.
      const replay = await page.evaluate((keys) => window.fmnoise.run({ keys, trace: true }), played.keys);
      const lines = replay.trace.split('\n');
      const read = lines.filter((line) => / key [0-9A-F]/.test(line)).map((line) => line.split(' ').slice(1).join(' '));
      const expected = typed.slice(0, -1).map(keyLine);
      const at = expected.findIndex((line, i) => read[i] !== line);
      assert.equal(at, -1, at < 0 ? '' : `from ${describeChord(typed[at])}: read ${read.slice(at, at + 6).join(', ')}`);
      assert.equal(read.length, expected.length, played.keys);
      const names = played.keys.trim().split('\n').map((item) => item.slice(item.indexOf(':') + 1));
      assert.equal(names.length, typed.length, played.keys);
      typed.forEach((chord, i) => {
        const word = `${hex(chord.scan)}/${hex(chord.character)}`;
        note(namesOfWords, word, names[i]);
        note(wordsOfNames, names[i], `${word} (${describeChord(chord)})`);
      });
      assert.ok(lines.some((line) => line.endsWith(` keywait ${hex(typed.at(-1).character)}`)), describeChord(typed.at(-1)));
      // The replay is the play's run: as many key reads, the same end, and the native
      // headless run of the same script byte for byte.
      assert.equal(lines.filter((line) => / key( |$)/.test(line)).length, played.passes);
      const end = lines.filter((line) => line !== '').at(-1);
      assert.equal(Number(end.split(' ')[0]) / 1e9, played.virtualSeconds);
      const script = path.join(folder, 'play.keys');
      fs.writeFileSync(script, played.keys);
      execFileSync(kBinary, ['--headless', '--keys', `@${script}`, '--trace', path.join(folder, 'native.trace')],
        { stdio: 'ignore' });
      assert.ok(fs.readFileSync(path.join(folder, 'native.trace'), 'latin1') === replay.trace);
    }
    for (const [word, names] of namesOfWords) {
      assert.equal(names.size, 1, `${word} recorded as ${[...names].join(', ')}`);
    }
    for (const [name, words] of wordsOfNames) {
      const distinct = new Set([...words].map((w) => w.split(' ')[0]));
      assert.equal(distinct.size, 1, `${name} recorded for ${[...words].join(', ')}`);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('each hotkey\'s chord, as its button\'s title names it, does what the button does and never reaches the program', async () => {
    const { page, problems } = await openPage(browser.browser, site.url);
    const downloads = path.join(folder, 'downloads');
    await page.goto(site.url);
    await page.evaluate(() => window.fmnoise.ready);
    await page.click('#start');
    await page.waitForFunction(() => window.fmnoise.state().mode === 0x13, { timeout: 10000 });
    // What a button's action shows: full screen, the files made, or the button's own words.
    const seen = (id) => (id === 'shot'
      ? Promise.resolve(fs.readdirSync(downloads).filter((name) => name.endsWith('.png')).length)
      : page.evaluate((id) => (id === 'fullscreen' ? document.fullscreenElement !== null
        : document.getElementById(id).textContent), id));
    const buttons = buttonChords();
    assert.deepEqual(buttons.map((b) => b.id).sort(), ['audio', 'fullscreen', 'inspector', 'pause', 'shot', 'vgm']);
    for (const { id, chords } of buttons) {
      for (const { key, held } of chords) {
        for (let time = 0; time < 2; ++time) {
          const before = await seen(id);
          await typeChord(page, key, held);
          let now = before;
          for (let tries = 0; now === before && tries < 40; ++tries) {
            await sleep(50);
            now = await seen(id);
          }
          assert.notEqual(now, before, `${id}: ${held.join('+')}+${key}, time ${time}`);
        }
      }
    }
    await page.keyboard.press('X');
    await page.waitForFunction(() => window.fmnoise.state().mode !== 0x13, { timeout: 5000 });
    const { keys } = await page.evaluate(() => window.fmnoise.state());
    assert.match(keys, /^p\d+:X\n$/);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
