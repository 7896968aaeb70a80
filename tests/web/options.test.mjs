// The page's run() and links against the command line, in headless Chromium: every option the
// module names is taken by its name and refused with the command line's own line, whatever else
// is given (a name of no option, a value that is neither text nor a number, a NUL, a field given
// twice, no object at all) is refused by name, and a link pasted into an open page plays. Run by
// make test:
//   FMNOISE_SITE=build-web/site FMNOISE_BINARY=build/src/fmnoise node --test tests/web/options.test.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openPage, serveSite } from './browser.mjs';

const kBinary = process.env.FMNOISE_BINARY || 'build/src/fmnoise';

// The line with which the command line refuses these arguments of a headless run.
function nativeRefusal(args) {
  const native = spawnSync(kBinary, ['--headless', ...args], { encoding: 'utf8' });
  assert.equal(native.status, 2, `${args.join(' ')}: ${native.stderr}`);
  return native.stderr.replace(/^fmnoise: /, '').replace(/\n$/, '');
}

// What run(options) rejects with, or null when it runs. `options` is given as the source of a
// JavaScript expression, so that it can be what JSON cannot carry (undefined, a NUL, a function).
function runRefusal(page, options) {
  return page.evaluate(async (source) => {
    try {
      // eslint-disable-next-line no-new-func
      await window.fmnoise.run(...new Function(`return [${source}];`)());
      return null;
    } catch (error) {
      return error.message;
    }
  }, options);
}

// The names a refusal line lists in its parentheses: "...: not an option of run() (a, b, c)".
const listed = (line) => line.match(/\(([^()]*)\)$/)[1].split(', ');

describe('run() and links by the options table\'s names', () => {
  let site;
  let chromium;
  let page;

  before(async () => {
    site = await serveSite();
    chromium = await launchBrowser();
    ({ page } = await openPage(chromium.browser, site.url));
    await page.goto(site.url);
    await page.evaluate(() => window.fmnoise.ready);
  });
  after(async () => {
    await chromium?.close();
    site?.stop();
  });

  test('every field of run() is an option, refused with the command line\'s line', async () => {
    const unknown = await runRefusal(page, '{ second: 0.05 }');
    assert.match(unknown, /^fmnoise\.run: second: not an option of run\(\) \(.*\)$/);
    const fields = listed(unknown).filter((field) => field !== 'trace' && field !== 'audio');
    assert.ok(fields.includes('seconds') && fields.includes('keys'), unknown);
    for (const field of fields) {
      const empty = await runRefusal(page, `{ ${field}: '' }`);
      const option = empty.match(/^fmnoise\.run: (--[a-z-]+) '': an empty value$/)?.[1];
      assert.ok(option, `${field}: ${empty}`);
      assert.equal(empty, `fmnoise.run: ${nativeRefusal([option, ''])}`, field);
      assert.equal(await runRefusal(page, `{ ${field}: '1\\0x' }`),
        `fmnoise.run: ${option} 1\\x00x: a NUL byte, which no value holds`, field);
      for (const [value, what] of [['true', 'true'], ['{}', 'an object'], ['[1]', 'an array'],
        ['null', 'null'], ['() => 1', 'a function']]) {
        assert.equal(await runRefusal(page, `{ ${field}: ${value} }`),
          `fmnoise.run: ${field}: ${what} is not text or a number`, `${field}: ${value}`);
      }
    }
    // A number is written as JavaScript writes it; a field left undefined is not given.
    assert.equal(await runRefusal(page, '{ seconds: 0.05, passes: undefined }'), null);
    assert.equal(await runRefusal(page, '{ speed: 1e21 }'),
      `fmnoise.run: ${nativeRefusal(['--speed', '1e+21'])}`);
  });

  test('run() without an object of named fields, or with a field of none, is refused by name', async () => {
    const notAnObject = '({seconds: 2}; {} for the defaults)';
    const cases = [
      ['', 'fmnoise.run: no options; give them as an object of named fields ({seconds: 2}), {} '
        + 'for the defaults'],
      ['null', `fmnoise.run: null is not an object of named fields ${notAnObject}`],
      ['\'seconds=1\'', `fmnoise.run: 'seconds=1' is not an object of named fields ${notAnObject}`],
      ['5', `fmnoise.run: 5 is not an object of named fields ${notAnObject}`],
      ['[{ seconds: 1 }]', `fmnoise.run: an array is not an object of named fields ${notAnObject}`],
      ['{ trace: \'yes\' }', 'fmnoise.run: trace: \'yes\' is not true or false'],
      ['{ audio: 1 }', 'fmnoise.run: audio: 1 is not true or false'],
      ['{ \'my keys\': \'p1:K\' }', /^fmnoise\.run: 'my keys': not an option of run\(\)/],
      ['{ \'sec\\0onds\': 1 }', /^fmnoise\.run: sec\\x00onds: not an option of run\(\)/],
      ['{ rate: 44100 }', /^fmnoise\.run: rate: not an option of run\(\)/],
    ];
    for (const [options, line] of cases) {
      const refusal = await runRefusal(page, options);
      if (line instanceof RegExp) {
        assert.match(refusal, line, options);
      } else {
        assert.equal(refusal, line, options);
      }
    }
  });

  // The line that the page says for the link of a fresh page at this fragment.
  const linkRefusal = async (fragment) => {
    const { page: linked, problems } = await openPage(chromium.browser, site.url);
    await linked.goto(`${site.url}#${fragment}`);
    await linked.evaluate(() => window.fmnoise.ready);
    const status = await linked.$eval('#status', (element) => element.textContent);
    assert.deepEqual(problems, [], fragment);
    await linked.close();
    return status.match(/^The link's run is refused \((.*)\); the page plays with its defaults\.$/)
      ?.[1] ?? `taken: ${status}`;
  };

  test('every field of a link is an option, refused with the command line\'s line', async () => {
    const unknown = await linkRefusal('volume=3');
    assert.match(unknown, /^volume: not a field of a link \(.*\)$/);
    for (const field of listed(unknown)) {
      const empty = await linkRefusal(`${field}=`);
      const option = empty.match(/^(--[a-z-]+) '': an empty value$/)?.[1];
      assert.ok(option, `${field}: ${empty}`);
      assert.equal(empty, nativeRefusal([option, '']), field);
      assert.equal(await linkRefusal(`${field}=a&${field}=b`),
        nativeRefusal([option, 'a', option, 'b']), field);
      assert.equal(await linkRefusal(`${field}=1%00x`),
        `${option} 1\\x00x: a NUL byte, which no value holds`, field);
    }
  });

  test('a link pasted into the open page plays its run: at once while one plays, at the start otherwise', async () => {
    const { page: open, problems } = await openPage(chromium.browser, site.url);
    await open.goto(`${site.url}#core=mame`);
    await open.evaluate(() => window.fmnoise.ready);
    // Before the first start: the next start plays it.
    await open.evaluate(() => { location.hash = 'core=woody&keys=p5:K'; });
    await open.waitForFunction(() => document.getElementById('core').value === 'woody');
    await open.click('#start');
    await open.waitForFunction(() => window.fmnoise.state().keys.startsWith('p5:K'),
      { timeout: 8000 });
    // While it plays: that play ends and the new link's begins, its keys and core.
    await open.waitForFunction(() => window.fmnoise.state().virtualSeconds > 1);
    await open.evaluate(() => { location.hash = 'core=mame&keys=p7:P'; });
    await open.waitForFunction(() => window.fmnoise.state().keys.startsWith('p7:P'),
      { timeout: 8000 });
    assert.equal(await open.$eval('#core', (select) => select.value), 'mame');
    assert.ok((await open.evaluate(() => window.fmnoise.state())).virtualSeconds < 3);
    // A bad one is said, and the play goes on.
    const playing = await open.evaluate(() => window.fmnoise.state().virtualSeconds);
    await open.evaluate(() => { location.hash = 'speed=fast'; });
    await open.waitForFunction(() => /refused/.test(document.getElementById('status').textContent));
    assert.equal(await open.$eval('#status', (e) => e.textContent),
      `The link's run is refused (${nativeRefusal(['--speed', 'fast'])}).`);
    await open.waitForFunction((then) => window.fmnoise.state().virtualSeconds > then + 0.5, {},
      playing);
    assert.deepEqual(problems, []);
    await open.close();
  });
});
