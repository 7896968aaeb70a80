// The page's main thread: the picture on the canvas, the buttons, the keys and
// window.fmnoise, the page's API. The emulated PC runs in a worker of its own (web/worker.js,
// built into fmnoise.js) and its sound is played by an audio worklet (web/sound.js): the worker
// sends the sound straight to the worklet through a port of their own, so that nothing done
// here (a long layout, a collection, a busy script) can starve it, and a hidden page goes on
// playing. This thread draws the frames it is sent and passes the keys on.
//
// Browsers play sound only after a gesture, so the live play starts at the first click or key,
// and the sound is opened inside it (Safari's rule); it is woken again when the page is shown
// after it was hidden, and at the next gesture where the browser waits for one. The worklet's
// sound is the master clock of the live play: it tells the worker how many samples it has
// played, and the PC (page_play.h) waits while it is further ahead than its margin. Where an
// engine lacks something (an audio worklet, a device that starts), the page says so in its
// status line and plays on by the wall clock.

(function () {
  'use strict';

  // The hotkeys in kPageHotkeyActions's order (page_keys.h).
  const kHotkeys = ['fullScreen', 'screenshot', 'audioRecording', 'vgmCapture', 'pause',
    'inspector'];
  // The module's sound rate (fmnoise_sound_rate), for a gesture that comes before the module
  // is ready; the sound is opened again at the module's if they differ.
  const kLikelyRate = 48000;
  // How long the play waits for the browser to start its sound before it starts without it.
  const kSoundStartMs = 3000;
  // Mode 13h, the demonstration's; the notes page after it is on the text screen.
  const kModeGraphics = 0x13;
  // Keys that stay the browser's while the PC plays: Tab and Shift+Tab, which move the focus
  // into the picture and out of it as on any page (with Ctrl or Alt Tab is the PC's where the
  // browser lets it through), the shift and lock keys alone (Ctrl and Scroll Lock is the PC's
  // Ctrl-Break), chords with the system's own key, and F12 alone, the developer tools' (with
  // Shift, Ctrl or Alt it is the PC's).
  const kBrowserKeys = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock',
    'NumLock', 'Fn'];
  const browsersOwn = (event) => event.metaKey || kBrowserKeys.includes(event.key) ||
    (event.key === 'Tab' && !event.ctrlKey && !event.altKey) ||
    (event.key === 'ScrollLock' && !event.ctrlKey) ||
    (event.key === 'F12' && !event.shiftKey && !event.ctrlKey && !event.altKey);
  // The outputs that the hotkeys record, by their OutputKind (recorders/outputs.h).
  const kAudio = 0;
  const kVgm = 1;

  const element = (id) => document.getElementById(id);
  const monitor = element('monitor');
  const view = element('view');
  const inspectorView = element('inspector-view');
  const screen = element('screen');
  const status = element('status');
  const coreChoice = element('core');

  // The status line, a live region: a screen reader says each new line. A line about the play
  // itself (its link) goes when the play ends.
  let playLine = null;
  const say = (text) => {
    status.textContent = text;
    playLine = null;
  };
  const sayForThePlay = (text) => {
    say(text);
    playLine = text;
  };
  // A paragraph of its own, shown while it has something to say.
  const showLine = (paragraph, text) => {
    paragraph.textContent = text;
    paragraph.hidden = text === '';
  };

  // The person's settings, kept by the browser: the core, the volume, whether it is muted and
  // whether the inspector's panel is shown. A browser that keeps nothing (a private window
  // may refuse) leaves the defaults.
  const settings = {
    get: (name) => {
      try {
        return localStorage.getItem(`fmnoise.${name}`);
      } catch {
        return null;
      }
    },
    set: (name, value) => {
      try {
        localStorage.setItem(`fmnoise.${name}`, String(value));
      } catch {
        // not kept
      }
    },
  };

  // --- the PC's worker --------------------------------------------------------------------

  const worker = new Worker('fmnoise.js');
  // What the person does to the play, from the gesture that starts it until its PC is on (the
  // sound may take a moment to start), waits for it, in order.
  const kToPlay = new Set(['key', 'typeKey', 'pause', 'toggleRecording',
    'screenshot', 'copyLink']);
  let beforePlay = null;
  const send = (type, fields = {}, transfer = []) => {
    if (beforePlay !== null && kToPlay.has(type)) {
      beforePlay.push({ type, ...fields });
    } else {
      worker.postMessage({ type, ...fields }, transfer);
    }
  };
  let rate = 0;  // the sound's, the run's host rate
  // The live run's state as the worker last sent it, and the worklet's count of underruns.
  let lastState = null;
  let underruns = 0;
  let longestGap = 0;
  let margin = 0;
  let keyLatency = null;
  const runs = new Map();  // headless runs waiting for their results, by number
  let nextRun = 0;
  let playEnded = null;
  // The run of the page's link (its fragment), until another core is chosen.
  let link = null;

  let resolveReady;
  const ready = new Promise((resolve) => {
    resolveReady = resolve;
  });
  const fromWorker = {
    ready: (message) => {
      // The cores, from the module's table, the default first.
      for (const core of message.cores) {
        const option = document.createElement('option');
        option.value = core.name;
        option.textContent = core.name;
        option.title = core.description;
        coreChoice.appendChild(option);
      }
      showLegend(message.legend);
      rate = message.rate;
      lastState = message.state;
      const stored = settings.get('core');
      if ([...coreChoice.options].some((option) => option.value === stored)) {
        coreChoice.value = stored;
      }
      // The run of the page's link, if it has one; ready once the module has looked at it.
      send('link', { fragment: location.hash.replace(/^#/, '') });
    },
    link: (message) => {
      if (message.changed) {
        takeChangedLink(message);
        return;
      }
      if (message.error !== '') {
        say(`The link's run is refused (${message.error}); the page plays with its defaults.`);
        coreChoice.value = coreChoice.options[0].value;
      } else if (message.fragment !== '') {
        link = message.fragment;
        coreChoice.value = message.core;
        // What it plays, and whether it flashes fast, before it starts.
        showLine(element('link-plays'), message.plays);
        showLine(element('link-flashes'), message.flashes);
      }
      resolveReady();
    },
    playLink: (message) => {
      const address = `${location.origin}${location.pathname}#${message.fragment}`;
      navigator.clipboard.writeText(address).then(() => sayForThePlay(`Link copied: ${address}`),
        () => sayForThePlay(`The link: ${address}`));
    },
    say: (message) => say(message.text),
    state: (message) => {
      lastState = message.state;
    },
    frame: (message) => {
      lastState = message.state;
      showPicture(message.rgb, message.width, message.height);
    },
    text: (message) => showText(message.text),
    hotkey: (message) => actions[kHotkeys[message.index]](),
    // A key the PC took: it is heard with the sample made when it arrived.
    keyTaken: (message) => {
      if (message.live) {
        heard(message.sample).then((at) => {
          keyLatency = at === null ? keyLatency : at - message.pressed;
        });
      }
    },
    sound: (message) => {
      soundPlaying = message.playing;
      saySound(message.playing ? '' : kSoundStopped);
    },
    pace: (message) => saySound(message.kept < 1 ? slowLine(message.kept) : ''),
    download: (message) => download(message.name, message.bytes),
    panelBox: (message) => showPanelBox(message),
    panelPlaced: (message) => placePanel(message),
    ended: (message) => {
      lastState = message.state;
      playEnded?.(message.status);
    },
    result: (message) => {
      runs.get(message.id)(message.result);
      runs.delete(message.id);
    },
  };
  worker.onmessage = (event) => fromWorker[event.data.type](event.data);
  worker.onerror = (event) => say(`The PC stopped: ${event.message}`);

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
  // With the inspector's panel shown the picture and the panel lie where the module's
  // arrangement puts them (placePanel below), or, where they take turns, the one chosen fills
  // the view.
  const fit = () => {
    const width = view.clientWidth;
    const height = view.clientHeight;
    // 4:3, letterboxed.
    const fitted = width * 3 <= height * 4 ? [width, (width * 3) / 4] : [(height * 4) / 3, height];
    let box = { x: (width - fitted[0]) / 2, y: (height - fitted[1]) / 2, width: fitted[0],
      height: fitted[1] };
    const inspectorStyle = inspectorView.style;
    if (panelShown && placed !== null && placed.picture.width > 0) {
      // Both from the top of the view: the legend under the panel has what the two leave.
      const top = Math.min(placed.picture.y, placed.panel.y);
      box = { ...placed.picture, y: placed.picture.y - top };
      inspectorStyle.left = `${placed.panel.x}px`;
      inspectorStyle.top = `${placed.panel.y - top}px`;
      inspectorStyle.width = `${placed.panel.width}px`;
      inspectorStyle.height = `${height - (placed.panel.y - top)}px`;
    } else {
      inspectorStyle.left = inspectorStyle.top = inspectorStyle.width = inspectorStyle.height = '';
    }
    if (placed !== null) {
      panelCanvas.style.width = `${placed.panel.width}px`;
      panelCanvas.style.height = `${placed.panel.height}px`;
    }
    const shown = [Math.floor(box.width), Math.floor(box.height)];
    screen.style.left = `${Math.floor(box.x)}px`;
    screen.style.top = `${Math.floor(box.y)}px`;
    screen.style.width = `${shown[0]}px`;
    screen.style.height = `${shown[1]}px`;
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
    placeText();
  };
  const refitAndPlace = () => {
    refit();
    askPlace();
  };
  window.addEventListener('resize', refitAndPlace);
  document.addEventListener('fullscreenchange', refitAndPlace);

  // The latest frame the worker sent, drawn at the browser's next animation frame: a hidden page
  // draws nothing, and shows the frame of the moment when it is shown again.
  let latest = null;
  let drawPending = false;
  const showPicture = (rgb, width, height) => {
    latest = { rgb, width, height };
    if (!drawPending) {
      drawPending = true;
      requestAnimationFrame(drawLatest);
    }
  };
  const drawLatest = () => {
    drawPending = false;
    const { rgb: from, width, height } = latest;
    let whole = false;
    if (image === null || image.width !== width || image.height !== height) {
      source.width = width;
      source.height = height;
      image = new ImageData(width, height);
      whole = true;
    }
    whole = fit() || whole;
    // The new picture into the RGBA image, and the box of what changed.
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

  // The text screen as text, over its picture: a row of 25 a line, in cells of the picture's
  // size, its glyphs transparent, so that a visitor selects and copies what they see and a
  // screen reader reads it (and says it when it appears: the layer is a live region, which says
  // the rows that changed). Empty outside the text modes.
  const textScreen = element('text-screen');
  const kTextRows = 25;
  const kTextColumns = 80;
  const measure = document.createElement('canvas').getContext('2d');
  const placeText = () => {
    if (textScreen.firstChild === null) {
      return;
    }
    const width = screen.offsetWidth;
    const height = screen.offsetHeight;
    const row = height / kTextRows;
    // The page's monospace font at the row's height, spaced to the picture's columns.
    measure.font = `${row}px monospace`;
    const advance = measure.measureText('M'.repeat(kTextColumns)).width / kTextColumns;
    Object.assign(textScreen.style, {
      left: `${screen.offsetLeft}px`, top: `${screen.offsetTop}px`,
      width: `${width}px`, height: `${height}px`,
      fontSize: `${row}px`, lineHeight: `${row}px`,
      letterSpacing: `${width / kTextColumns - advance}px`,
    });
  };
  const showText = (text) => {
    if (text === '') {
      textScreen.replaceChildren();
      return;
    }
    const lines = text.split('\n').slice(0, kTextRows);
    if (textScreen.children.length !== kTextRows) {
      textScreen.replaceChildren(...lines.map(() => document.createElement('div')));
    }
    lines.forEach((line, i) => {
      const row = textScreen.children[i];
      if (row.textContent !== line) {
        row.textContent = line;
      }
    });
    placeText();
  };

  // The inspector's panel, at its own resolution (the module's layout's), boxes of it as they
  // change; a box of a panel of another size (laid out before the latest arrangement) is not
  // drawn.
  const panelCanvas = element('panel');
  let panelShown = false;
  const showPanelBox = (message) => {
    if (message.panelWidth !== panelCanvas.width || message.panelHeight !== panelCanvas.height) {
      return;
    }
    const box = new ImageData(message.width, message.height);
    for (let i = 0, j = 0; i < message.rgb.length; i += 3, j += 4) {
      box.data[j] = message.rgb[i];
      box.data[j + 1] = message.rgb[i + 1];
      box.data[j + 2] = message.rgb[i + 2];
      box.data[j + 3] = 255;
    }
    panelCanvas.getContext('2d').putImageData(box, message.x, message.y);
  };
  const showPanel = (shown) => {
    panelShown = shown;
    settings.set('panel', shown);
    document.body.dataset.panel = shown ? 'shown' : '';
    element('inspector').textContent = shown ? 'Hide inspector' : 'Inspector';
    if (shown) {
      showTab('inspector');  // where they take turns, the inspector that was asked for
    }
    refitAndPlace();
  };

  // Where the picture and the panel lie: the module's arrangement for the view's room, asked
  // for again whenever the room changes; each of the panel's pixels is whole device pixels, at
  // least one CSS pixel. Where they take turns the inspector's tab scrolls, and its scroll bar
  // takes from the room.
  let placed = null;
  let asked = '';
  const askPlace = () => {
    if (!panelShown) {
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const turns = document.body.dataset.layout === 'turns';
    const room = { width: view.clientWidth - (turns ? scrollbarWidth : 0), height: view.clientHeight,
      pixel: Math.ceil(ratio) / ratio };
    if (JSON.stringify(room) !== asked) {
      asked = JSON.stringify(room);
      send('placePanel', room);
    }
  };
  const placePanel = (message) => {
    placed = message;
    if (panelCanvas.width !== message.width || panelCanvas.height !== message.height) {
      panelCanvas.width = message.width;  // which clears it: the panel comes whole next
      panelCanvas.height = message.height;
    }
    document.body.dataset.layout = message.picture.width > 0 ? 'beside' : 'turns';
    refitAndPlace();  // the tabs come or go, and the view with them
  };
  // Where the picture and the panel take turns, the tab shown.
  const showTab = (tab) => {
    document.body.dataset.tab = tab;
    element('tab-picture').setAttribute('aria-selected', String(tab === 'picture'));
    element('tab-inspector').setAttribute('aria-selected', String(tab === 'inspector'));
    refit();
  };
  // The width a scroll bar takes from a box that scrolls (none where they float over it).
  const scrollbarWidth = (() => {
    const probe = document.createElement('div');
    probe.style.cssText = 'position: absolute; visibility: hidden; overflow: scroll; width: 64px';
    document.body.appendChild(probe);
    const width = probe.offsetWidth - probe.clientWidth;
    probe.remove();
    return width;
  })();

  // The panel's legend, from the module's table: a chip for each name, its meaning (words and
  // unit) in its title for a pointer that hovers, and in the line above the chips for one that
  // rests on it, a tap or a key that presses it, or the focus.
  const meaning = element('meaning');
  const showLegend = (legend) => {
    const names = element('legend-names');
    let chosen = null;
    for (const entry of legend) {
      const chip = document.createElement('button');
      const words = entry.unit === '' ? entry.words : `${entry.words}, ${entry.unit}`;
      chip.textContent = entry.name;
      chip.title = words;
      chip.setAttribute('aria-pressed', 'false');
      const choose = () => {
        chosen?.setAttribute('aria-pressed', 'false');
        chosen = chip;
        chip.setAttribute('aria-pressed', 'true');
        meaning.textContent = `${entry.name}: ${words}`;
      };
      chip.addEventListener('click', (event) => {
        choose();
        releaseFocus(chip, event);  // a click or a tap, after which the keys go to the PC again
      });
      chip.addEventListener('focus', choose);
      chip.addEventListener('pointerenter', (event) => event.pointerType === 'mouse' && choose());
      names.appendChild(chip);
    }
    // The arrow keys, Home and End move between the chips, and stay the legend's own.
    names.addEventListener('keydown', (event) => {
      const chips = [...names.children];
      const at = chips.indexOf(document.activeElement);
      const to = { ArrowLeft: at - 1, ArrowUp: at - 1, ArrowRight: at + 1, ArrowDown: at + 1,
        Home: 0, End: chips.length - 1 }[event.key];
      if (to === undefined) {
        return;
      }
      event.preventDefault();
      event.stopPropagation();
      chips[Math.min(Math.max(to, 0), chips.length - 1)].focus();
    });
  };

  // --- the sound --------------------------------------------------------------------------

  // The sound: its context, the worklet's node and the volume's gain; null until the first
  // gesture, and where the browser gives no audio worklet (then the worker's wall clock stands
  // in for it). The worker and the worklet are given the two ends of a channel of their own.
  let sound = null;
  let soundOpening = null;  // the promise that the sound is ready, or has failed
  let soundPlaying = false;  // the live play is paced by its sound, not by the wall clock
  const questions = new Map();  // heard() questions waiting for the worklet, by number
  let nextQuestion = 0;

  // The status line's word on the sound, which the sound clears again when it has one no more.
  const kSoundStopped = 'The sound stopped: the PC goes on by the clock until it comes back.';
  const kNoSoundYet = 'No sound yet: the browser has not started its audio output. The PC goes ' +
    'on by the clock until it does.';
  const slowLine = (kept) => `The PC keeps only ${kept < 0.5 ? `1/${Math.round(1 / kept)}` : kept.toFixed(2)} ` +
    'of real time here: this run asks more than the browser can compute, so its sound breaks up.';
  let soundLine = '';
  const saySound = (text) => {
    if (text !== '' || status.textContent === soundLine) {
      say(text);
    }
    soundLine = text;
  };

  // The render quantum the device's buffer holds a whole number of, the largest to 128 (the
  // browsers' own) and no smaller than 32: with Chromium's 128 in a PulseAudio period of 558
  // samples, a buffer between them makes the bursts 512 and 640 samples, where 93 makes them
  // 558.
  const wholeQuantum = (buffer) => {
    for (let quantum = 128; quantum >= 32; --quantum) {
      if (buffer % quantum === 0) {
        return quantum;
      }
    }
    return 128;
  };

  // The context, asking for the shortest latency the browser gives: 'interactive', and a
  // render quantum whole in its device's buffer where the browser lets the page choose one.
  const openContext = (sampleRate) => {
    const options = { sampleRate, latencyHint: 'interactive' };
    const context = new AudioContext(options);
    const buffer = Math.round(context.baseLatency * context.sampleRate);
    if (!('renderQuantumSize' in context) || buffer === 0 ||
        wholeQuantum(buffer) === context.renderQuantumSize) {
      return context;
    }
    context.close();
    return new AudioContext({ ...options, renderSizeHint: wholeQuantum(buffer) });
  };

  // Firefox answers getOutputTimestamp() and outputLatency from its audio driver, and a page that
  // asks while its device starts may wait for the answer for good: the context is asked them only
  // once its device has played a second past the worklet's measure of its bursts.
  const kDeviceAnswersAfterSeconds = 1;
  const deviceAnswers = () => sound !== null && sound.answersFrom !== undefined &&
    sound.context.currentTime >= sound.answersFrom;

  // The moment in performance.now()'s milliseconds that the context's frame leaves its device,
  // as the playing context reports it (null while it cannot be asked). Where its output
  // timestamp is not of this page's clock (WebKitGTK's is not), its current time and latencies
  // stand in.
  const frameHeard = (frame) => {
    if (!deviceAnswers()) {
      return null;
    }
    const { context } = sound;
    const seconds = frame / context.sampleRate;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    const now = performance.now();
    if (stamp !== null && stamp.performanceTime > 0 && Math.abs(stamp.performanceTime - now) < 1000) {
      return stamp.performanceTime + (seconds - stamp.contextTime) * 1000;
    }
    return now + (seconds - context.currentTime + context.baseLatency + (context.outputLatency || 0)) * 1000;
  };

  // When the live play's sample (counted from the play's start, as a headless run's WAV counts
  // them) leaves the device, in performance.now()'s milliseconds; null where it never does.
  const heard = (sample) => new Promise((resolve) => {
    if (sound === null) {
      resolve(null);
      return;
    }
    const id = nextQuestion++;
    questions.set(id, resolve);
    sound.node.port.postMessage({ heard: sample, id });
  });

  // Inside the gesture: the context made and resumed at once; then the worklet's module, its
  // node and its channel to the worker. Gives whether the sound runs, kSoundStartMs at most
  // after the gesture (a browser without a device to play to never starts it).
  const openSound = () => {
    if (soundOpening !== null) {
      wakeSound();
      return soundOpening;
    }
    let context;
    try {
      context = openContext(rate || kLikelyRate);
      context.resume().catch(() => {});
    } catch (error) {
      soundOpening = Promise.resolve(false);
      noSound(error);
      return soundOpening;
    }
    soundOpening = (async () => {
      try {
        await ready;
        if (context.sampleRate !== rate) {
          context.close();
          context = openContext(rate);
          context.resume().catch(() => {});
        }
        await context.audioWorklet.addModule('sound.js');
        const node = new AudioWorkletNode(context, 'fmnoise-sound', {
          numberOfInputs: 0,
          outputChannelCount: [1],
        });
        node.port.onmessage = (event) => {
          const { data } = event;
          if (data.id !== undefined) {
            questions.get(data.id)(data.frame === null ? null : frameHeard(data.frame));
            questions.delete(data.id);
          } else {
            ({ underruns, longestGap, margin } = data);
            if (data.margin > 0) {
              sound.answersFrom ??= context.currentTime + kDeviceAnswersAfterSeconds;
              sound.measured?.(true);
            }
          }
        };
        const gain = new GainNode(context);
        node.connect(gain).connect(context.destination);
        sound = { context, node, gain };
        setVolume();
        const channel = new MessageChannel();
        node.port.postMessage({ pc: channel.port1 }, [channel.port1]);
        // A context may say it runs before its device takes any sound (Chromium's, while it
        // connects to a sound server): the play begins once the worklet has measured the
        // device's bursts.
        const running = await Promise.race([
          new Promise((resolve) => {
            sound.measured = resolve;
          }),
          new Promise((resolve) => setTimeout(() => resolve(false), kSoundStartMs)),
        ]);
        if (!running) {
          saySound(kNoSoundYet);
        }
        soundPlaying = running;
        send('sound', { port: channel.port2, running }, [channel.port2]);
        return running;
      } catch (error) {
        noSound(error);
        return false;
      }
    })();
    return soundOpening;
  };
  const noSound = (error) => {
    send('sound', { port: null });
    say(`No sound: ${error.message}. The PC goes on by the clock.`);
  };
  // A context that the browser suspended (a page hidden, a device that slept, Safari's
  // interruptions) is resumed at the next chance: the page shown again, or a gesture.
  const wakeSound = () => {
    if (sound !== null && sound.context.state !== 'running' && sound.context.state !== 'closed') {
      sound.context.resume().catch(() => {});
    }
  };
  document.addEventListener('visibilitychange', () => !document.hidden && wakeSound());
  window.addEventListener('pageshow', wakeSound);
  window.addEventListener('pointerdown', wakeSound, true);
  window.addEventListener('keydown', wakeSound, true);

  // The device's volume (never a recording's), and mute.
  const volume = element('volume');
  const mute = element('mute');
  let muted = settings.get('muted') === 'true';
  volume.value = settings.get('volume') ?? volume.value;
  const setVolume = () => {
    mute.textContent = muted ? 'Unmute' : 'Mute';
    mute.setAttribute('aria-pressed', String(muted));
    if (sound !== null) {
      sound.gain.gain.value = muted ? 0 : Number(volume.value);
    }
  };
  volume.addEventListener('input', () => {
    settings.set('volume', volume.value);
    setVolume();
  });
  mute.addEventListener('click', () => {
    muted = !muted;
    settings.set('muted', muted);
    setVolume();
  });
  setVolume();

  // --- files ------------------------------------------------------------------------------

  const kTypes = { '.png': 'image/png', '.wav': 'audio/wav', '.vgm': 'application/octet-stream' };

  // One file at a time: WebKit keeps only the last of two downloads begun together (a sound
  // recording and a VGM capture stopped by the same frame).
  const kBetweenDownloadsMs = 300;
  let downloading = Promise.resolve();
  const download = (name, bytes) => {
    downloading = downloading.then(() => {
      const type = kTypes[name.slice(name.lastIndexOf('.'))] || 'application/octet-stream';
      const blob = new Blob([bytes], { type });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      say(`Saved ${name}`);
      return new Promise((resolve) => setTimeout(resolve, kBetweenDownloadsMs));
    });
  };

  // --- the live play ----------------------------------------------------------------------

  // waiting (for the first gesture), playing, ended.
  let phase = 'waiting';
  let paused = false;
  let recording = { [kAudio]: false, [kVgm]: false };

  const showPhase = () => {
    document.body.dataset.phase = phase;
    coreChoice.disabled = phase === 'playing';  // a play keeps the core it started with
    element('pause').textContent = paused ? 'Go on' : 'Pause';
    element('audio').textContent = recording[kAudio] ? 'Stop recording' : 'Record sound';
    element('vgm').textContent = recording[kVgm] ? 'Stop VGM capture' : 'Capture VGM';
    // After the end the PC's keys have no PC: they show it.
    for (const button of document.querySelectorAll('#keys button')) {
      button.disabled = phase === 'ended';
    }
  };
  // The keys reach the PC while its picture has the focus, which a play starts with and a click
  // on a control gives back (a key on a control leaves the focus where it is).
  const focusPicture = () => monitor.focus({ preventScroll: true });
  // A button keeps no focus after a click or a tap: the next key goes to the PC while it plays.
  // One pressed by a key keeps it, for the next key.
  const releaseFocus = (button, click) => {
    if (click.detail === 0) {
      return;
    }
    if (phase === 'playing') {
      focusPicture();
    } else {
      button.blur();
    }
  };

  const play = async () => {
    if (phase === 'playing') {
      return;
    }
    phase = 'playing';
    paused = false;
    recording = { [kAudio]: false, [kVgm]: false };
    showPhase();
    focusPicture();
    say('');
    beforePlay = [];
    const sounding = openSound();  // inside the gesture
    await ready;
    // A browser whose audio worklet does not load (Firefox once many headless runs had run in
    // another tab) gets its sound later, or never: the play does not wait for it longer.
    if (!await Promise.race([sounding.then(() => true),
      new Promise((resolve) => setTimeout(() => resolve(false), kSoundStartMs))])) {
      saySound(kNoSoundYet);
    }
    await new Promise((resolve) => {
      playEnded = resolve;
      const waited = beforePlay;
      beforePlay = null;
      send('play', { link: link !== null ? link : `core=${encodeURIComponent(coreChoice.value)}` });
      if (panelShown) {
        send('togglePanel');  // a new PC's panel starts hidden, and knows no room
        asked = '';
        askPlace();
      }
      waited.forEach((message) => worker.postMessage(message));
    });
    phase = 'ended';
    showPhase();
    if (playLine !== null) {
      say('');  // the play's link is the ended play's
    }
    element('again').focus();
    if (linkChanged) {
      linkChanged = false;
      play();
    }
  };

  // A link pasted into the address of the open page is that link's run, checked by the module
  // as at load: a play going on ends and the link's starts; otherwise the next start plays it.
  // A refused one leaves the page as it was.
  let linkChanged = false;
  const takeChangedLink = (message) => {
    if (message.error !== '') {
      say(`The link's run is refused (${message.error}).`);
      return;
    }
    link = message.fragment !== '' ? message.fragment : null;
    if (link !== null) {
      coreChoice.value = message.core;
    }
    if (phase === 'playing') {
      linkChanged = true;
      send('switchOff');
    } else if (phase === 'ended') {
      say('The link changed: Play again plays its run.');
    }
  };
  window.addEventListener('hashchange', () =>
    send('link', { fragment: location.hash.replace(/^#/, ''), changed: true }));

  const toggleRecording = (output) => {
    if (phase !== 'playing') {
      return;
    }
    recording[output] = !recording[output];
    send('toggleRecording', { output });
    showPhase();
  };

  const actions = {
    fullScreen: () => {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        // In full screen a page may ask for the keys the browser keeps (Ctrl+W, Ctrl+T, Esc:
        // held, Esc still leaves), where the browser has the Keyboard Lock API (Chromium).
        monitor.requestFullscreen()
          .then(() => navigator.keyboard?.lock?.().catch(() => {}))
          .catch((error) => say(`No full screen: ${error.message}`));
      }
    },
    screenshot: () => phase === 'playing' && send('screenshot'),
    audioRecording: () => toggleRecording(kAudio),
    vgmCapture: () => toggleRecording(kVgm),
    inspector: () => {
      showPanel(!panelShown);
      if (phase === 'playing') {
        send('togglePanel');
      }
    },
    pause: () => {
      if (phase !== 'playing') {
        return;
      }
      paused = !paused;
      send('pause', { paused });
      showPhase();
      say(paused ? 'Paused' : '');
    },
  };

  const kWhereKeysGo =
    'The PC hears the keys while its picture has the focus: click it or Tab to it.';
  // Ctrl+C or Ctrl+Insert while text of the text screen is selected copies it.
  const copying = (event) => event.ctrlKey && ['c', 'C', 'Insert'].includes(event.key) &&
    !document.getSelection().isCollapsed;
  window.addEventListener('keydown', (event) => {
    if (browsersOwn(event)) {
      return;
    }
    if (phase === 'waiting') {
      if (event.target instanceof Element && event.target.closest('button, select, input')) {
        return;  // the controls' own keys
      }
      event.preventDefault();
      play();
      return;
    }
    if (phase !== 'playing' || copying(event)) {
      return;
    }
    if (document.activeElement !== monitor) {
      // Nothing has the focus (a click beside the controls took it): say where the keys go.
      if (document.activeElement === document.body && status.textContent !== kWhereKeysGo) {
        say(kWhereKeysGo);
      }
      return;
    }
    // The worker makes it a key of the PC's keyboard or a hotkey, which it sends back (the
    // key press still counts as the person's gesture then, for full screen).
    event.preventDefault();
    send('key', { key: event.key, code: event.code, ctrl: event.ctrlKey, alt: event.altKey,
      shift: event.shiftKey, altGraph: event.getModifierState('AltGraph'),
      numLock: event.getModifierState('NumLock'), pressed: event.timeStamp });
  });
  // The on-screen keys, by their names in a key script; the first starts the play as a click
  // anywhere does.
  const typeKey = (name, event) => {
    if (phase === 'waiting') {
      play();
    } else if (phase === 'playing') {
      send('typeKey', { name, pressed: event.timeStamp });
    }
  };
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('click', (event) => typeKey(button.dataset.key, event));
  }
  // A click or a tap on the picture starts the play, and on the notes page (the text screen) a
  // tap is the key they wait for; a mouse selects its text there (a double click a word).
  let pointer = '';
  monitor.addEventListener('pointerdown', (event) => {
    pointer = event.pointerType;
  });
  monitor.addEventListener('click', (event) => {
    const onPicture = event.target === screen || textScreen.contains(event.target);
    if (phase === 'waiting') {
      play();
    } else if (onPicture && lastState.mode !== kModeGraphics && pointer !== 'mouse' &&
               document.getSelection().isCollapsed) {
      typeKey('Enter', event);
    }
  });
  element('start').addEventListener('click', play);
  element('again').addEventListener('click', play);
  element('fullscreen').addEventListener('click', actions.fullScreen);
  element('shot').addEventListener('click', actions.screenshot);
  element('audio').addEventListener('click', actions.audioRecording);
  element('vgm').addEventListener('click', actions.vgmCapture);
  element('pause').addEventListener('click', actions.pause);
  element('inspector').addEventListener('click', actions.inspector);
  element('tab-picture').addEventListener('click', () => showTab('picture'));
  element('tab-inspector').addEventListener('click', () => showTab('inspector'));
  element('link').addEventListener('click', () => phase === 'playing' && send('copyLink'));
  coreChoice.addEventListener('change', () => {
    settings.set('core', coreChoice.value);
    link = null;  // the link's run is another core's
  });
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('click', (event) => releaseFocus(button, event));
  }
  // Every flash softened where the visitor's system asks for less motion, now and whenever
  // that changes.
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
  const sendReducedMotion = () => send('reducedMotion', { reduced: reducedMotion.matches });
  reducedMotion.addEventListener('change', sendReducedMotion);
  sendReducedMotion();
  window.addEventListener('pagehide', () => send('switchOff'));
  // Offline after one visit, and installable (web/service-worker.js). A newer build, once it
  // has been taken whole, takes over before the play has begun (the page loads again under
  // it), where no other tab of the site is open; else it is said, and runs at the next load.
  const kNewerBuild = 'A newer build of this page is ready: it runs when the page is loaded ' +
    'again with no other tab of it open.';
  const takeNewerBuild = (next) => {
    const check = () => {
      if (next.state !== 'installed' || navigator.serviceWorker.controller === null) {
        return;
      }
      if (phase === 'waiting') {
        next.postMessage('take over');
      }
      say(kNewerBuild);
    };
    next.addEventListener('statechange', check);
    check();
  };
  if ('serviceWorker' in navigator) {
    const controlled = navigator.serviceWorker.controller !== null;  // not a first visit
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (controlled && phase === 'waiting') {
        location.reload();
      }
    });
    navigator.serviceWorker.register('service-worker.js', { updateViaCache: 'none' })
      .then((registration) => {
        const next = registration.waiting || registration.installing;
        if (next !== null) {
          takeNewerBuild(next);
        }
        registration.addEventListener('updatefound', () => takeNewerBuild(registration.installing));
      }, (error) => say(`Not kept for offline use: ${error.message}`));
  }
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && latest !== null && !drawPending) {
      drawPending = true;
      requestAnimationFrame(drawLatest);
    }
  });
  showPhase();
  showTab('picture');
  if (settings.get('panel') === 'true') {
    ready.then(() => showPanel(true));
  }
  fit();

  // --- the API ----------------------------------------------------------------------------

  // What a value is, for a line that refuses it.
  const what = (value) => {
    switch (typeof value) {
      case 'string':
        return `'${value}'`;
      case 'object':
        return value === null ? 'null' : Array.isArray(value) ? 'an array' : 'an object';
      case 'function':
        return 'a function';
      case 'symbol':
        return 'a symbol';
      default:
        return String(value);  // a number, a bigint, a boolean, undefined
    }
  };
  // A field of run()'s options as the module takes it (host::PageField): its name, its kind and
  // its text (a number as JavaScript writes it), or what it is. A field left undefined is not
  // given.
  const fieldsOf = (options) => Object.entries(options).filter(([, value]) => value !== undefined)
    .map(([name, value]) => {
      switch (typeof value) {
        case 'string':
          return { name, kind: 'text', value };
        case 'number':
        case 'bigint':
          return { name, kind: 'number', value: String(value) };
        case 'boolean':
          return { name, kind: 'boolean', value: String(value) };
        default:
          return { name, kind: 'other', value: what(value) };
      }
    });

  window.fmnoise = {
    ready,

    // A headless run inside the page, with the native headless run's meaning: its options by
    // name, each checked by the module's run plan with the command line's lines.
    run: async (options) => {
      await ready;
      if (options === undefined) {
        throw new Error('fmnoise.run: no options; give them as an object of named fields '
          + '({seconds: 2}), {} for the defaults');
      }
      if (typeof options !== 'object' || options === null || Array.isArray(options)) {
        throw new Error(`fmnoise.run: ${what(options)} is not an object of named fields `
          + '({seconds: 2}; {} for the defaults)');
      }
      const id = nextRun++;
      const result = await new Promise((resolve) => {
        runs.set(id, resolve);
        send('run', { id, fields: fieldsOf(options) });
      });
      if (result.error !== undefined) {
        throw new Error(`fmnoise.run: ${result.error}`);
      }
      return result;
    },

    // The live run's state (the last one's when none is going): its virtual time, its passes,
    // the video mode, and the keys the program has read, as a key script that run() replays.
    // underruns: the samples the worklet has had to fill with silence since the play began
    // (not while it was paused, nor before its sound began); longestGap: the longest such run
    // of them; keyLatency: the ms from the last key press to the moment the sound made when it
    // reached the PC left the device, as the playing context reports it; sound: whether the
    // play is paced by its sound (else the wall clock stands in, and the status line says why);
    // margin: the samples the worklet asks the PC to keep ahead of what it has played;
    // outputLatency: the ms from the worklet to the device's output, as the context reports it.
    // The context is asked neither in its device's first second (frameHeard): keyLatency keeps
    // its last and outputLatency is 0 until then.
    state: () => ({ ...lastState, underruns, longestGap, keyLatency, sound: soundPlaying, margin,
      outputLatency: deviceAnswers() ? 1000 * (sound.context.baseLatency + (sound.context.outputLatency || 0)) : 0 }),

    // When the live play's sample (counted from the play's start, as a headless run's WAV
    // counts them) left or leaves the device: a promise of the moment in performance.now()'s
    // milliseconds, as the playing context reports it; null for a sample that was never heard
    // (made while the sound had stopped), where the page has no sound, or asked in its device's
    // first second.
    heard,
  };
})();
