// The page's side of fmnoise, built into the module's .js before emscripten's runtime (so it
// can set the module's options): the picture on the canvas, the sound through an audio
// worklet, the keys, the buttons, and window.fmnoise, the page's API.
//
// Browsers play sound only after a gesture, so the live play starts at the first click or key.
// The worklet's sound is the master clock of the live play: it reports how many samples it has
// played, and the emulated PC (page_play.h) yields while it is further ahead than the margin.

(function () {
  'use strict';

  // What fmnoise_key says of a key press (page_module.cpp), and the hotkeys in PageHotkey's order.
  const kNotOurs = 0;
  const kFirstHotkey = 2;
  const kHotkeys = ['fullScreen', 'screenshot', 'audioRecording', 'vgmCapture', 'pause'];
  // The outputs of a headless run, by fmnoise_run_output's number.
  const kScreen = 0;
  const kTrace = 1;
  const kWav = 2;
  // Mode 13h, the demonstration's; the notes page after it is on the text screen.
  const kModeGraphics = 0x13;

  const element = (id) => document.getElementById(id);
  const monitor = element('monitor');
  const screen = element('screen');
  const status = element('status');
  const coreChoice = element('core');

  // --- what the module says -------------------------------------------------------------

  // The module's standard error: one line for the person each (recordings starting, a file
  // that could not be made).
  const say = (text) => {
    status.textContent = text.replace(/^fmnoise: /, '');
  };
  Module.print = say;
  Module.printErr = say;

  let resolveReady;
  const ready = new Promise((resolve) => {
    resolveReady = resolve;
  });
  Module.onRuntimeInitialized = () => {
    // The cores, from the module's table, the default first.
    const count = call('fmnoise_core_count');
    for (let i = 0; i < count; ++i) {
      const option = document.createElement('option');
      option.value = UTF8ToString(call('fmnoise_core_name', i));
      option.textContent = option.value;
      option.title = UTF8ToString(call('fmnoise_core_description', i));
      coreChoice.appendChild(option);
    }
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

  // --- the picture ------------------------------------------------------------------------

  // The picture at the video mode's own resolution; the canvas holds it at an integer multiple
  // no smaller than the box it is shown in, drawn without smoothing, and the browser scales that
  // to the box: every source row and column keeps an even weight, and the edges stay crisp.
  // Between two frames little changes (a falling object moves a few pixels), so only the box of
  // pixels that changed is drawn again, as the window does.
  const source = document.createElement('canvas');
  let image = null;
  let scale = [0, 0];  // the canvas's pixels a source pixel, across and down

  // The canvas to the page's box; gives whether its scale changed (which clears it).
  const fit = () => {
    const width = monitor.clientWidth;
    const height = monitor.clientHeight;
    // 4:3, letterboxed.
    const shown = width * 3 <= height * 4 ? [width, (width * 3) / 4] : [(height * 4) / 3, height];
    screen.style.width = `${Math.floor(shown[0])}px`;
    screen.style.height = `${Math.floor(shown[1])}px`;
    if (image === null) {
      return false;
    }
    const ratio = window.devicePixelRatio || 1;
    const wanted = [Math.max(1, Math.ceil((shown[0] * ratio) / image.width)),
      Math.max(1, Math.ceil((shown[1] * ratio) / image.height))];
    if (wanted[0] === scale[0] && wanted[1] === scale[1] &&
        screen.width === wanted[0] * image.width && screen.height === wanted[1] * image.height) {
      return false;
    }
    scale = wanted;
    screen.width = scale[0] * image.width;
    screen.height = scale[1] * image.height;
    return true;
  };

  // Draws the box of the source picture from (x, y), w by h pixels, at the canvas's scale.
  const draw = (x, y, w, h) => {
    const context = screen.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(source, x, y, w, h, x * scale[0], y * scale[1], w * scale[0], h * scale[1]);
  };
  const drawAll = () => image !== null && draw(0, 0, image.width, image.height);
  const refit = () => {
    fit();
    drawAll();
  };
  window.addEventListener('resize', refit);
  document.addEventListener('fullscreenchange', refit);

  const showPicture = (rgb, width, height) => {
    let whole = false;
    if (image === null || image.width !== width || image.height !== height) {
      source.width = width;
      source.height = height;
      image = new ImageData(width, height);
      whole = true;
    }
    whole = fit() || whole;
    // The new picture into the RGBA image, and the box of what changed.
    const from = HEAPU8.subarray(rgb, rgb + width * height * 3);
    const to = image.data;
    let left = width;
    let right = -1;
    let top = height;
    let bottom = -1;
    for (let y = 0, i = 0, j = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x, i += 3, j += 4) {
        if (to[j] !== from[i] || to[j + 1] !== from[i + 1] || to[j + 2] !== from[i + 2] ||
            to[j + 3] !== 255) {
          to[j] = from[i];
          to[j + 1] = from[i + 1];
          to[j + 2] = from[i + 2];
          to[j + 3] = 255;
          left = Math.min(left, x);
          right = Math.max(right, x);
          top = Math.min(top, y);
          bottom = Math.max(bottom, y);
        }
      }
    }
    if (whole) {
      [left, top, right, bottom] = [0, 0, width - 1, height - 1];
    } else if (right < 0) {
      return;
    }
    const box = [left, top, right - left + 1, bottom - top + 1];
    source.getContext('2d').putImageData(image, 0, 0, ...box);
    draw(...box);
  };

  // --- the sound --------------------------------------------------------------------------

  // The worklet: plays the blocks it is sent in order (silence when it has none) and tells the
  // page how many samples it has played. It runs in the audio thread's own scope, so it is sent
  // there as source text.
  function soundWorklet() {
    class FmnoiseSound extends AudioWorkletProcessor {
      constructor() {
        super();
        this.blocks = [];
        this.at = 0;  // in the first block
        this.played = 0;
        this.port.onmessage = (event) => this.blocks.push(event.data);
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let filled = 0;
        while (filled < out.length && this.blocks.length > 0) {
          const block = this.blocks[0];
          const count = Math.min(out.length - filled, block.length - this.at);
          out.set(block.subarray(this.at, this.at + count), filled);
          filled += count;
          this.at += count;
          if (this.at === block.length) {
            this.blocks.shift();
            this.at = 0;
          }
        }
        out.fill(0, filled);
        if (filled > 0) {
          this.played += filled;
          this.port.postMessage(this.played);
        }
        return true;
      }
    }
    registerProcessor('fmnoise-sound', FmnoiseSound);
  }

  // The page's sound: the worklet's node, or nothing where the browser gives none (then the
  // wall clock stands in for it).
  let sound = null;
  let soundFailed = false;
  const rate = () => call('fmnoise_sound_rate');
  let pushed = 0;  // samples sent to the worklet
  let played = 0;  // samples it has played
  let wallStart = 0;

  const startSound = async () => {
    try {
      // At the run's host rate; the browser converts it to its device's.
      const context = new AudioContext({ sampleRate: rate(), latencyHint: 'interactive' });
      const code = new Blob([`(${soundWorklet.toString()})();`], { type: 'text/javascript' });
      const url = URL.createObjectURL(code);
      await context.audioWorklet.addModule(url);
      URL.revokeObjectURL(url);
      const node = new AudioWorkletNode(context, 'fmnoise-sound', {
        numberOfInputs: 0,
        outputChannelCount: [1],
      });
      node.port.onmessage = (event) => {
        played = event.data;
      };
      node.connect(context.destination);
      await context.resume();
      sound = { context, node };
    } catch (error) {
      soundFailed = true;
      say(`No sound: ${error.message}`);
    }
  };

  const playSound = (samples, count) => {
    if (count === 0) {
      return;
    }
    pushed += count;
    if (sound === null) {
      return;
    }
    const block = new Float32Array(count);
    const from = samples >> 1;
    for (let i = 0; i < count; ++i) {
      block[i] = HEAP16[from + i] / 32768;
    }
    sound.node.port.postMessage(block, [block.buffer]);
  };

  const samplesQueued = () => {
    if (sound === null) {
      played = Math.floor(((performance.now() - wallStart) * rate()) / 1000);
    }
    return Math.max(0, pushed - played);
  };

  // --- files ------------------------------------------------------------------------------

  const kTypes = { '.png': 'image/png', '.wav': 'audio/wav', '.vgm': 'application/octet-stream' };

  const download = (name, bytes, size) => {
    const type = kTypes[name.slice(name.lastIndexOf('.'))] || 'application/octet-stream';
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], { type });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say(`Saved ${name}`);
  };

  Module.page = { showPicture, playSound, samplesQueued, download, rate };

  // --- the live play ----------------------------------------------------------------------

  // waiting (for the first gesture), playing, ended.
  let phase = 'waiting';
  let paused = false;
  let recording = { '--audio': false, '--vgm': false };

  const showPhase = () => {
    document.body.dataset.phase = phase;
    coreChoice.disabled = phase === 'playing';  // a play keeps the core it started with
    element('pause').textContent = paused ? 'Go on' : 'Pause';
    element('audio').textContent = recording['--audio'] ? 'Stop recording' : 'Record sound';
    element('vgm').textContent = recording['--vgm'] ? 'Stop VGM capture' : 'Capture VGM';
  };

  const play = async () => {
    if (phase === 'playing') {
      return;
    }
    phase = 'playing';
    paused = false;
    recording = { '--audio': false, '--vgm': false };
    showPhase();
    say('');
    await ready;
    if (sound === null && !soundFailed) {
      await startSound();
    }
    if (sound === null) {
      pushed = 0;
      wallStart = performance.now();
    }
    await ccall('fmnoise_play', 'number', ['string'], [coreChoice.value], { async: true });
    phase = 'ended';
    showPhase();
    element('again').focus();
  };

  const toggleRecording = (option) => {
    if (phase !== 'playing') {
      return;
    }
    recording[option] = !recording[option];
    call('fmnoise_toggle_recording', option);
    showPhase();
  };

  const actions = {
    fullScreen: () => {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        monitor.requestFullscreen().catch((error) => say(`No full screen: ${error.message}`));
      }
    },
    screenshot: () => phase === 'playing' && call('fmnoise_screenshot'),
    audioRecording: () => toggleRecording('--audio'),
    vgmCapture: () => toggleRecording('--vgm'),
    pause: () => {
      if (phase !== 'playing') {
        return;
      }
      paused = !paused;
      call('fmnoise_set_paused', paused);
      showPhase();
      say(paused ? 'Paused' : '');
    },
  };

  window.addEventListener('keydown', (event) => {
    const control = event.target instanceof HTMLSelectElement ||
      event.target instanceof HTMLButtonElement;
    if (control && (phase !== 'playing' || event.key === 'Enter' || event.key === ' ')) {
      return;  // the controls' own keys
    }
    if (phase === 'waiting') {
      event.preventDefault();
      play();
      return;
    }
    if (phase !== 'playing') {
      return;
    }
    const meaning = call('fmnoise_key', event.key, event.code, event.ctrlKey, event.altKey,
      event.shiftKey, event.getModifierState('AltGraph'));
    if (meaning === kNotOurs) {
      return;
    }
    event.preventDefault();
    if (meaning >= kFirstHotkey) {
      actions[kHotkeys[meaning - kFirstHotkey]]();
    }
  });
  // The on-screen keys, by their names in a key script; the first starts the play as a click
  // anywhere does.
  const typeKey = (name) => {
    if (phase === 'waiting') {
      play();
    } else if (phase === 'playing') {
      call('fmnoise_type_key', name);
    }
  };
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('click', () => typeKey(button.dataset.key));
  }
  // A tap on the picture starts the play, and on the notes page (the text screen) it is the
  // key they wait for.
  monitor.addEventListener('click', (event) => {
    if (phase === 'waiting') {
      play();
    } else if (event.target === screen && call('fmnoise_mode') !== kModeGraphics) {
      typeKey('Enter');
    }
  });
  element('start').addEventListener('click', play);
  element('again').addEventListener('click', play);
  element('fullscreen').addEventListener('click', actions.fullScreen);
  element('shot').addEventListener('click', actions.screenshot);
  element('audio').addEventListener('click', actions.audioRecording);
  element('vgm').addEventListener('click', actions.vgmCapture);
  element('pause').addEventListener('click', actions.pause);
  // A button keeps no focus after a click or a tap, so the next key goes to the PC.
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('click', () => button.blur());
  }
  window.addEventListener('pagehide', () => call('fmnoise_switch_off'));
  showPhase();
  fit();

  // --- the API ----------------------------------------------------------------------------

  const optionalNumber = (value, name) => {
    if (value === undefined || value === null) {
      return NaN;
    }
    if (typeof value !== 'number' || Number.isNaN(value)) {
      throw new TypeError(`fmnoise.run: ${name} must be a number`);
    }
    return value;
  };

  window.fmnoise = {
    ready,

    // A headless run inside the page, with the native headless run's meaning.
    run: async (options = {}) => {
      await ready;
      const { seconds, passes, speed, opl, keys, trace, audio } = options;
      if (![undefined, null].includes(seconds) && !['number', 'string'].includes(typeof seconds)) {
        throw new TypeError('fmnoise.run: seconds must be a number or a time ("300ms")');
      }
      const exitStatus = call(
        'fmnoise_run',
        seconds === undefined || seconds === null ? '' : String(seconds),
        optionalNumber(passes, 'passes'),
        optionalNumber(speed, 'speed'),
        opl ? String(opl) : '',
        keys ? String(keys) : '',
        Boolean(trace),
        Boolean(audio),
      );
      if (exitStatus === -1) {
        throw new Error(`fmnoise.run: ${UTF8ToString(call('fmnoise_run_error'))}`);
      }
      const output = (which) => {
        const at = call('fmnoise_run_output', which);
        return HEAPU8.slice(at, at + call('fmnoise_run_output_size', which));
      };
      return {
        status: exitStatus,
        screen: bytesText(output(kScreen)),
        trace: trace ? bytesText(output(kTrace)) : '',
        wav: audio ? output(kWav) : null,
      };
    },

    // The live run's state (the last one's when none is going): its virtual time, its passes,
    // the video mode, and the keys the program has read, as a key script that run() replays.
    state: () => ({
      virtualSeconds: call('fmnoise_virtual_seconds'),
      passes: call('fmnoise_passes'),
      mode: call('fmnoise_mode'),
      keys: UTF8ToString(call('fmnoise_keys')),
    }),
  };
})();
