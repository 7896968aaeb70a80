// The PC's worker: built into the module's .js before emscripten's runtime (so it can set the
// module's options), it runs the module off the page's main thread. It takes the page's
// messages (the play, keys, the hotkeys' requests, headless runs), sends the page the frames
// to draw and the run's state, and sends its sound straight to the audio worklet through the
// port the page gave it, from which it hears how much has been played: nothing the main thread
// does can hold up the sound.

(function () {
  'use strict';

  // What fmnoise_key says of a key press (page_module.cpp).
  const kPcKey = 1;
  const kFirstHotkey = 2;
  // The outputs of a headless run, by fmnoise_run_output's number.
  const kScreen = 0;
  const kTrace = 1;
  const kWav = 2;

  const post = (message, transfer = []) => postMessage(message, transfer);

  // The module's standard error: one line for the person each (recordings starting, a file
  // that could not be made).
  const say = (text) => post({ type: 'say', text: text.replace(/^fmnoise: /, '') });
  Module.print = say;
  Module.printErr = say;

  // Calls an entry point of the module at once. ccall would not while the live play yields: it
  // would wait for the play to end.
  const call = (name, ...args) => {
    const strings = [];
    const values = args.map((value) => {
      if (typeof value !== 'string') {
        return Number(value);
      }
      const size = lengthBytesUTF8(value) + 1;
      const at = _malloc(size);
      stringToUTF8(value, at, size);
      strings.push(at);
      return at;
    });
    try {
      return Module[`_${name}`](...values);
    } finally {
      strings.forEach((at) => _free(at));
    }
  };

  // The live run's state (the last one's when none is going).
  const state = () => ({
    virtualSeconds: call('fmnoise_virtual_seconds'),
    passes: call('fmnoise_passes'),
    mode: call('fmnoise_mode'),
    keys: UTF8ToString(call('fmnoise_keys')),
    panel: call('fmnoise_panel_shown') === 1,
  });

  let resolveReady;
  const ready = new Promise((resolve) => {
    resolveReady = resolve;
  });
  Module.onRuntimeInitialized = () => {
    const cores = [];
    for (let i = 0, count = call('fmnoise_core_count'); i < count; ++i) {
      cores.push({ name: UTF8ToString(call('fmnoise_core_name', i)),
        description: UTF8ToString(call('fmnoise_core_description', i)) });
    }
    // The inspector's legend, for the page to say what each name its panel draws means.
    const legend = [];
    for (let i = 0, count = call('fmnoise_legend_count'); i < count; ++i) {
      legend.push({ name: UTF8ToString(call('fmnoise_legend_name', i)),
        words: UTF8ToString(call('fmnoise_legend_words', i)),
        unit: UTF8ToString(call('fmnoise_legend_unit', i)) });
    }
    post({ type: 'ready', cores, legend, rate: call('fmnoise_sound_rate'), state: state() });
    resolveReady();
  };

  // Bytes as a string of one character a byte, as the native run writes them.
  const bytesText = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  };

  // --- the sound --------------------------------------------------------------------------

  // The PC runs no further ahead of what has been heard than the worklet's margin (web/sound.js:
  // what its device takes at a time) or the module's least one, whichever is more, and its
  // cushion more until the sound of a stretch has begun. What has
  // been heard is the worklet's position while its sound goes on, and between two of its words
  // that position moved on by the wall clock: a device takes its sound in bursts, and a word
  // may come late (WebKit carries it through another process), yet the PC makes its sound at
  // an even pace, as the device plays it. Where the page has no sound, or while the worklet is
  // still (a context the browser suspended, a device gone), the wall clock stands in for it
  // from the last sample heard, and the sound made meanwhile is dropped: when the worklet
  // speaks again, a new stretch of sound begins there.
  const kStillMs = 500;  // without a word from the worklet: its sound has stopped
  const kLongestRunMs = 50;  // the PC yields to the worker's messages at least this often
  const kPaceWindowMs = 2000;
  const kSlowPace = 0.9;  // below this part of real time, the sound breaks up

  let worklet = null;  // the port to the worklet, or null where the page has no sound
  let margin = 0;
  let cushion = 0;  // more ahead until the stretch's sound begins
  let play = 0;  // the plays so far
  let stretch = 0;  // the worklet's stretches so far
  let produced = 0;  // samples of this play the PC has made
  let first = 0;  // the sample of the play the stretch began at
  let played = 0;  // of the stretch, by the worklet's last word
  let started = false;  // and whether its sound had begun then
  let speaking = false;  // the worklet's sound goes on, as far as the worker knows
  let live = false;  // the worklet's position is the clock of this stretch
  let lastWord = 0;  // when the worklet last spoke
  // How long the PC has waited since the worklet last spoke: the worklet is still when that is
  // long (a PC too busy to wait hears its words late, which says nothing of the worklet).
  let quietMs = 0;
  let words = 0;
  let clock = { sample: 0, at: 0 };  // while the wall clock stands in: the sample heard at `at`
  let lastYield = 0;
  let forcedYield = false;
  let ahead = 0;  // the most the PC may be ahead now, in samples
  let paused = false;
  let pace = { from: 0, produced: 0, waited: false, slow: false };
  let wake = null;  // the PC waiting for the worklet's next word
  let wakeTimer = 0;  // and how long it waits at most

  // The sound made and not sent yet.
  const kBlockSamples = 128;
  let pending = new Float32Array(kBlockSamples);
  let pendingLength = 0;

  const rate = () => call('fmnoise_sound_rate');
  const sendPending = () => {
    if (pendingLength > 0 && live) {
      const block = pendingLength === kBlockSamples ? pending : pending.slice(0, pendingLength);
      worklet.postMessage(block, [block.buffer]);
      if (block === pending) {
        pending = new Float32Array(kBlockSamples);
      }
    }
    pendingLength = 0;
  };
  const toWorklet = (message) => worklet !== null && worklet.postMessage(message);
  const since = (at) => ((performance.now() - at) * rate()) / 1000;
  const heard = () => (live ? first + played + (started ? since(lastWord) : 0)
    : clock.sample + since(clock.at));
  const queued = () => Math.max(0, produced - heard());

  // The worklet's position is the clock from here on, beginning a stretch at this sample.
  const beginStretch = (newPlay) => {
    ++stretch;
    pendingLength = 0;
    first = produced;
    played = 0;
    started = false;
    live = worklet !== null && speaking;
    lastWord = performance.now();
    quietMs = 0;
    toWorklet({ stretch, first, newPlay });
  };
  // The wall clock stands in from what was heard last.
  const standIn = () => {
    pendingLength = 0;
    clock = { sample: heard(), at: performance.now() };
    live = false;
  };

  const woken = () => {
    const resume = wake;
    wake = null;
    clearTimeout(wakeTimer);
    if (resume !== null) {
      resume();
    }
  };
  // The worklet's port, and whether its sound had started when the page gave it.
  const takeSound = (port, running) => {
    worklet = port;
    speaking = running;
    worklet.onmessage = (event) => {
      const word = event.data;
      if (word.margin !== undefined) {
        margin = word.margin;
        cushion = word.cushion;
      } else if (word.stretch === stretch) {
        lastWord = performance.now();
        quietMs = 0;
        ++words;
        if (!live) {
          speaking = true;
          post({ type: 'sound', playing: true });
          beginStretch(false);  // the sound is back: it goes on from here
        } else {
          played = word.played;
          started = word.started;
          woken();
        }
      }
    };
    if (play > 0) {
      beginStretch(false);  // a play that went on by the clock until the sound started
    }
  };

  // How far this second of the play kept up with real time: the page says when it is too slow
  // for its sound, as a speed that asks too much of this machine is.
  const measurePace = (now) => {
    if (paused || now - pace.from < kPaceWindowMs) {
      return;
    }
    const kept = (produced - pace.produced) / ((rate() * (now - pace.from)) / 1000);
    const slow = !pace.waited && kept < kSlowPace;
    if (slow || pace.slow) {
      post({ type: 'pace', kept: slow ? kept : 1 });
    }
    pace = { from: now, produced, waited: false, slow };
  };

  Module.page = {
    showFrame: (rgb, width, height) => {
      if (rgb === 0) {
        post({ type: 'state', state: state() });
        return;
      }
      const picture = HEAPU8.slice(rgb, rgb + width * height * 3);
      post({ type: 'frame', rgb: picture, width, height, state: state() }, [picture.buffer]);
    },
    // The text screen's text, whenever it changes ('' outside the text modes).
    showText: (text) => post({ type: 'text', text }),
    // A box of the inspector's panel that changed, its rows one after the other, with the
    // size of the panel it is of.
    showPanelBox: (rgb, width, height, x, y, boxWidth, boxHeight) => {
      const box = new Uint8Array(boxWidth * boxHeight * 3);
      for (let row = 0; row < boxHeight; ++row) {
        const from = rgb + ((y + row) * width + x) * 3;
        box.set(HEAPU8.subarray(from, from + boxWidth * 3), row * boxWidth * 3);
      }
      post({ type: 'panelBox', panelWidth: width, panelHeight: height, x, y, width: boxWidth,
        height: boxHeight, rgb: box }, [box.buffer]);
    },
    // Where the picture and the panel lie in the page's box (an empty picture: they take
    // turns), and the panel's size in its own pixels.
    panelPlaced: (picture, panel, width, height) =>
      post({ type: 'panelPlaced', picture, panel, width, height }),
    // The live resampler's blocks are short (about a millisecond): they go to the worklet
    // together, before the PC waits and a render quantum at a time at most, in a tenth of the
    // messages.
    playSound: (samples, count) => {
      produced += count;
      if (!live) {
        return;
      }
      const from = samples >> 1;
      for (let i = 0; i < count; ++i) {
        if (pendingLength === kBlockSamples) {
          sendPending();
        }
        pending[pendingLength++] = HEAP16[from + i] / 32768;
      }
    },
    // Whether the PC is to wait now: it is further ahead than the margin, or it has not let the
    // worker hear the page for too long.
    mustWait: (leastAhead) => {
      const now = performance.now();
      measurePace(now);
      if (live && quietMs > kStillMs) {
        speaking = false;
        post({ type: 'sound', playing: false });
        standIn();
      }
      forcedYield = now - lastYield > kLongestRunMs;
      ahead = Math.max(leastAhead, margin) + (live && !started ? cushion : 0);
      const waiting = forcedYield || queued() > ahead;
      if (waiting) {
        sendPending();
      }
      return waiting ? 1 : 0;
    },
    // Until the worklet's next word, or as long as the clock takes to play what is over the
    // margin (but for a word that has not come for kStillMs); at once when it is only a yield.
    wait: () => new Promise((resolve) => {
      if (!forcedYield) {
        pace.waited = true;
      }
      const from = performance.now();
      const wordsBefore = words;
      wake = () => {
        lastYield = performance.now();
        if (words === wordsBefore) {
          quietMs += lastYield - from;  // no word meanwhile
        }
        resolve();
      };
      const over = (1000 * (queued() - ahead)) / rate();
      const ms = forcedYield ? 0 : live && !started ? kStillMs : Math.min(kStillMs, Math.max(1, over));
      wakeTimer = setTimeout(woken, ms);
    }),
    download: (name, bytes, size) => {
      const file = HEAPU8.slice(bytes, bytes + size);
      post({ type: 'download', name, bytes: file }, [file.buffer]);
    },
  };

  // --- the page's messages ----------------------------------------------------------------

  const startPlay = async (link) => {
    ++play;
    produced = 0;
    paused = false;
    lastYield = performance.now();
    pace = { from: lastYield, produced: 0, waited: false, slow: false };
    clock = { sample: 0, at: lastYield };
    beginStretch(true);
    const status = await ccall('fmnoise_play', 'number', ['string'], [link], { async: true });
    toWorklet({ counting: false });
    post({ type: 'ended', status, state: state() });
  };

  // A field's kind, as host::PageField::Kind numbers them.
  const kFieldKinds = { text: 0, number: 1, boolean: 2, other: 3 };

  // A headless run of run()'s fields, each name and value with its length in bytes, so that a
  // NUL in it reaches the run plan.
  const headlessRun = (fields) => {
    for (const field of fields) {
      call('fmnoise_run_field', field.name, lengthBytesUTF8(field.name), kFieldKinds[field.kind],
        field.value, lengthBytesUTF8(field.value));
    }
    const exitStatus = call('fmnoise_run');
    if (exitStatus === -1) {
      return { error: UTF8ToString(call('fmnoise_run_error')) };
    }
    const output = (which) => {
      const at = call('fmnoise_run_output', which);
      return HEAPU8.slice(at, at + call('fmnoise_run_output_size', which));
    };
    // The outputs not asked for are empty.
    const wav = output(kWav);
    return {
      status: exitStatus,
      screen: bytesText(output(kScreen)),
      trace: bytesText(output(kTrace)),
      wav: wav.length > 0 ? wav : null,
    };
  };

  // A key the PC has taken: when it was pressed, and the sample of the play made when it
  // arrived, whose moment of being heard the page asks the worklet.
  const keyTaken = (pressed) => post({ type: 'keyTaken', pressed, sample: produced, live });

  const handlers = {
    // The worklet's port, or null where the page has no sound.
    sound: (message) => message.port !== null && takeSound(message.port, message.running),
    play: (message) => startPlay(message.link),
    // The run of a link, checked by the module as a run's options are, and what it plays, to be
    // said before it starts.
    link: (message) => {
      const error = UTF8ToString(call('fmnoise_check_link', message.fragment));
      const taken = error === '' && message.fragment !== '';
      post({ type: 'link', fragment: message.fragment, error, changed: message.changed === true,
        core: error === '' ? UTF8ToString(call('fmnoise_link_core', message.fragment)) : '',
        plays: taken ? UTF8ToString(call('fmnoise_link_summary', message.fragment)) : '',
        flashes: taken ? UTF8ToString(call('fmnoise_link_flashes')) : '' });
    },
    copyLink: () => post({ type: 'playLink', fragment: UTF8ToString(call('fmnoise_play_link')) }),
    key: (m) => {
      const meaning = call('fmnoise_key', m.key, m.code, m.ctrl, m.alt, m.shift, m.altGraph,
        m.numLock);
      if (meaning >= kFirstHotkey) {
        post({ type: 'hotkey', index: meaning - kFirstHotkey });
      } else if (meaning === kPcKey) {
        keyTaken(m.pressed);
      }
    },
    typeKey: (message) => call('fmnoise_type_key', message.name) && keyTaken(message.pressed),
    screenshot: () => call('fmnoise_screenshot'),
    toggleRecording: (message) => call('fmnoise_toggle_recording', message.output),
    pause: (message) => {
      call('fmnoise_set_paused', message.paused);
      paused = message.paused;
      if (paused) {
        toWorklet({ counting: false });
      } else {
        pace = { from: performance.now(), produced, waited: false, slow: false };
        beginStretch(false);  // the worklet holds its margin again before it goes on
      }
    },
    reducedMotion: (message) => call('fmnoise_set_reduced_motion', message.reduced),
    togglePanel: () => {
      call('fmnoise_toggle_panel');
      post({ type: 'state', state: state() });
    },
    placePanel: (message) => call('fmnoise_place_panel', message.width, message.height,
      message.pixel),
    switchOff: () => call('fmnoise_switch_off'),
    run: (message) => {
      const result = headlessRun(message.fields);
      post({ type: 'result', id: message.id, result },
        result.wav ? [result.wav.buffer] : []);
    },
  };

  onmessage = async (event) => {
    await ready;
    handlers[event.data.type](event.data);
  };
})();
