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

  // The port to the worklet, or null where the page has no sound (then the wall clock stands
  // in for it).
  let worklet = null;
  let play = 0;  // the plays so far: the worklet's reports name theirs
  let pushed = 0;  // samples of this play sent to the worklet
  let played = 0;  // of them played
  let wallStart = 0;
  let wake = null;  // the PC waiting for the worklet's next report
  let wakeTimer = 0;  // and how long it waits at most

  const woken = () => {
    const resume = wake;
    wake = null;
    clearTimeout(wakeTimer);
    if (resume !== null) {
      resume();
    }
  };
  const takeSound = (port) => {
    worklet = port;
    if (worklet !== null) {
      worklet.onmessage = (event) => {
        if (event.data.play === play) {
          played = event.data.played;
          woken();
        }
      };
    }
  };
  const rate = () => call('fmnoise_sound_rate');
  const toWorklet = (message) => worklet !== null && worklet.postMessage(message);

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
    playSound: (samples, count) => {
      if (count === 0) {
        return;
      }
      pushed += count;
      if (worklet === null) {
        return;
      }
      const block = new Float32Array(count);
      const from = samples >> 1;
      for (let i = 0; i < count; ++i) {
        block[i] = HEAP16[from + i] / 32768;
      }
      worklet.postMessage(block, [block.buffer]);
    },
    samplesQueued: () => {
      if (worklet === null) {
        played = Math.floor(((performance.now() - wallStart) * rate()) / 1000);
      }
      return Math.max(0, pushed - played);
    },
    nextPlayed: (ms) => new Promise((resolve) => {
      wake = resolve;
      wakeTimer = setTimeout(woken, worklet === null ? ms : Math.max(ms, 10));
    }),
    download: (name, bytes, size) => {
      const file = HEAPU8.slice(bytes, bytes + size);
      post({ type: 'download', name, bytes: file }, [file.buffer]);
    },
  };

  // --- the page's messages ----------------------------------------------------------------

  const startPlay = async (link) => {
    ++play;
    pushed = 0;
    played = 0;
    wallStart = performance.now();
    toWorklet({ play });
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

  // How long a key took from the page to its sound leaving the worklet: its way here, and the
  // sound ahead of it.
  const keyTaken = (at) => {
    const ms = performance.timeOrigin + performance.now() - at +
      (1000 * Module.page.samplesQueued()) / rate();
    post({ type: 'keyTaken', ms });
  };

  const handlers = {
    sound: (message) => {
      takeSound(message.port);
      call('fmnoise_set_margin', message.margin);
    },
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
        keyTaken(m.at);
      }
    },
    typeKey: (message) => call('fmnoise_type_key', message.name) && keyTaken(message.at),
    screenshot: () => call('fmnoise_screenshot'),
    toggleRecording: (message) => call('fmnoise_toggle_recording', message.output),
    pause: (message) => {
      call('fmnoise_set_paused', message.paused);
      if (message.paused) {
        toWorklet({ counting: false });  // until the play's next sound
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
