// The page around the game: the start screen, options from the address,
// keyboard, mouse and gamepad state for the browser backend, the canvas and
// its layout, message boxes as a modal dialog, sound through an AudioWorklet,
// the line that says the game has ended, the protocol log for download, and
// the service worker that keeps the game for offline play. Tests and the
// console reach the running game through window.sternhatz.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const number = (name) => {
    const v = parseInt(params.get(name) || '0', 10);
    return Number.isFinite(v) && v > 0 ? v : 0;
  };
  const options = {
    virtualClock: number('virtual-clock'),
    frames: number('frames'),
    pauseAt: params.has('pause-at') ? parseInt(params.get('pause-at'), 10) : -1,
    input: (params.get('input') || '').replace(/;/g, '\n'),
    without: params.getAll('without'),
    // Loads the build without wasm SIMD as if the browser had none.
    noSimd: params.has('no-simd'),
  };
  // Opened from a file, the browser does not let the page load the game's
  // files: the page says so at once, and what to do, instead of loading.
  const fromDisk = location.protocol === 'file:';
  // Any of the options for tests and exact replays starts the game at once.
  options.startAtOnce = options.virtualClock > 0 || options.frames > 0 || options.pauseAt >= 0 ||
    options.input !== '' || options.without.length > 0;

  // Browser key codes to SDL scancodes (USB usage numbers), which the key
  // table maps to the game's scan codes.
  const scancodes = {
    Escape: 41, Digit1: 30, Digit2: 31, Digit3: 32, Digit4: 33, Digit5: 34, Digit6: 35,
    Digit7: 36, Digit8: 37, Digit9: 38, Digit0: 39, Minus: 45, Equal: 46, Backspace: 42,
    Tab: 43, BracketLeft: 47, BracketRight: 48, Enter: 40, ControlLeft: 224, Semicolon: 51,
    Quote: 52, Backquote: 53, ShiftLeft: 225, Backslash: 49, IntlHash: 50, Comma: 54,
    Period: 55, Slash: 56, ShiftRight: 229, NumpadMultiply: 85, AltLeft: 226, Space: 44,
    CapsLock: 57, NumLock: 83, ScrollLock: 71, Numpad7: 95, Numpad8: 96, Numpad9: 97,
    NumpadSubtract: 86, Numpad4: 92, Numpad5: 93, Numpad6: 94, NumpadAdd: 87, Numpad1: 89,
    Numpad2: 90, Numpad3: 91, Numpad0: 98, NumpadDecimal: 99, IntlBackslash: 100,
    F13: 104, F14: 105, F15: 106, KanaMode: 136, IntlRo: 135, Convert: 138,
    NonConvert: 139, IntlYen: 137, NumpadEqual: 103, MediaTrackPrevious: 259,
    MediaTrackNext: 258, NumpadEnter: 88, ControlRight: 228, AudioVolumeMute: 127,
    LaunchApp2: 266, MediaPlayPause: 261, MediaStop: 260, AudioVolumeDown: 129,
    AudioVolumeUp: 128, BrowserHome: 269, NumpadComma: 133, NumpadDivide: 84,
    PrintScreen: 70, AltRight: 230, Pause: 72, Home: 74, ArrowUp: 82, PageUp: 75,
    ArrowLeft: 80, ArrowRight: 79, End: 77, ArrowDown: 81, PageDown: 78, Insert: 73,
    Delete: 76, MetaLeft: 227, MetaRight: 231, ContextMenu: 101, Power: 102, Sleep: 282,
    BrowserSearch: 268, BrowserFavorites: 274, BrowserRefresh: 273, BrowserStop: 272,
    BrowserForward: 271, BrowserBack: 270, LaunchApp1: 267, LaunchMail: 265,
    MediaSelect: 263,
  };
  for (let i = 0; i < 26; ++i) scancodes['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 12; ++i) scancodes['F' + i] = 57 + i;
  // Keys the browser keeps for itself: reload, full screen, developer tools.
  const browserKeys = new Set(['F5', 'F11', 'F12']);

  const held = new Uint8Array(512);
  const pressed = new Uint8Array(512);
  const keyFrames = new Uint32Array(512);  // for each key, the frames that read it down
  let mouseHeld = 0;
  let mousePressed = 0;
  let closeRequested = false;
  let resumeWaiter = null;
  let dialogOpen = null;  // the OK action of the open message box
  const frameTimes = [];  // each frame's work, in ms
  const frameGaps = [];  // from one frame's start to the next, in ms
  let lastFrameStart = 0;
  const kMaxFrameTimes = 100000;

  const $ = (id) => document.getElementById(id);
  let canvas = null;
  let context2d = null;

  // ---- sound ---------------------------------------------------------------
  // The game mixes when a frame's work is done; the worklet (sound-worklet.js)
  // plays the chunks on the audio thread. What is queued there is kept at
  // the time until the next frame's mix plus a margin for a late frame. A
  // sound the frame started does not wait behind that queue: the game mixes
  // it on its own, and the worklet adds it to the queue a little ahead of
  // where playing has got to (the browser takes its sound in pieces of its
  // base latency, so that and a little more). When a frame is late and the
  // queue runs low, the game tops it up between frames; when a sound was cut
  // short all the same (a dropout), the margin grows a little.
  const kMarginMs = 40;  // beyond the browser's base latency
  const kMaxMarginMs = 80;
  const kLeadMs = 2;  // beyond the base latency, ahead of where playing has got to
  // A page that stands still this long outlasts the margin: a dropout then is
  // no reason to grow it.
  const kStallMs = 50;
  const kQuiet = 64;  // below this, a sample counts as silence
  const kOnsetSilence = 441;  // 10 ms of silence before a sound counts as starting
  const kMaxLatencies = 10000;
  const sound = {
    open: false, rate: 44100, context: null, node: null, problem: '',
    posted: 0, played: 0, playedAt: 0, lastWanted: 0, intervalMs: 1000 / 60, marginMs: kMarginMs,
    leadMs: kLeadMs, overlayAt: 0, silentRun: 0, press: -1, pressRead: false, pressReadAt: 0,
  };

  let recordingTaken = null;  // resolves sternhatz.sound.takeRecording()
  // For each fire key whose sound is under way: where its time went.
  const soundParts = new Map();
  // The position playing has reached: the worklet's last count, on by the
  // wall clock since the worklet counted (a report read late, after a stall,
  // still counts from its own time). Carried on by the context's currentTime
  // from the reports of dry stretches alone, it was off by up to 45 ms, and
  // the queue that much shorter than the page meant.
  const playedNow = () => Math.min(sound.posted,
    sound.played + Math.max(0, Date.now() - sound.playedAt) * sound.rate / 1000);
  const soundRunning = () => sound.node !== null && sound.context.state === 'running';

  // Makes the output if there is none; a key press or click (a gesture) also
  // lets a suspended output play. Browsers allow sound only after a gesture.
  function startAudio(gesture) {
    if (sound.context) {
      if (gesture && sound.context.state === 'suspended') sound.context.resume().then(showSoundLine);
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) {
      sound.problem = 'This browser has no AudioWorklet: the game plays without sound.';
      showSoundLine();
      return;
    }
    try {
      sound.context = new Context({ sampleRate: sound.rate, latencyHint: 'interactive' });
    } catch (e) {
      sound.problem = 'The browser cannot play sound at ' + sound.rate + ' Hz: the game plays without it.';
      showSoundLine();
      return;
    }
    const context = sound.context;
    context.onstatechange = showSoundLine;
    context.audioWorklet.addModule('sound-worklet.js').then(() => {
      if (sound.context !== context) return;
      const base = (context.baseLatency || 0.01) * 1000;
      sound.marginMs = kMarginMs + base;
      sound.leadMs = kLeadMs + base;
      const node = new AudioWorkletNode(context, 'sternhatz-output', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { lowFrames: Math.round((base + 3) * sound.rate / 1000) },
      });
      node.port.onmessage = (event) => fromWorklet(event.data);
      node.connect(context.destination);
      sound.posted = sound.played = 0;
      sound.playedAt = Date.now();
      sound.node = node;
      showSoundLine();
    }, (error) => {
      sound.problem = 'The sound could not start (' + error + '): the game plays without it.';
      showSoundLine();
    });
    if (gesture) context.resume();
    showSoundLine();
  }

  // The game's 16-bit stereo as the worklet's message: {left, right, onset},
  // onset the first sample that is not silence (afterSilence: only after 10 ms
  // of it, counted across the chunks the game mixes in a row); -1 if none.
  function toFloat(heap16, index, frames, afterSilence) {
    const left = new Float32Array(frames);
    const right = new Float32Array(frames);
    let onset = -1;
    for (let i = 0; i < frames; ++i) {
      const l = heap16[index + 2 * i];
      const r = heap16[index + 2 * i + 1];
      left[i] = l / 32768;
      right[i] = r / 32768;
      const loud = Math.abs(l) > kQuiet || Math.abs(r) > kQuiet;
      if (afterSilence) {
        if (loud && sound.silentRun >= kOnsetSilence && onset < 0) onset = i;
        sound.silentRun = loud ? 0 : sound.silentRun + 1;
      } else if (loud && onset < 0) {
        onset = i;
      }
    }
    return { left, right, onset, mark: -1, press: -1 };
  }

  // A fire key is read in the next frame, and the sound it starts comes with
  // the mix after that frame: laid over the queue, or (no room there) in the
  // chunks appended, where it counts only after 10 ms of silence, since other
  // sounds would hide its start. The worklet says when the sound's first
  // sample plays, and the page keeps the delay. Only the first mix after the
  // frame counts: with no new sound in it (no shot), the key is not counted.
  function markPress(m, at) {
    if (sound.press < 0 || !sound.pressRead) return;
    if (m.onset >= 0) {
      m.press = sound.press;
      m.mark = at + m.onset;
      if (soundParts.size > 100) soundParts.clear();  // sounds the worklet never played
      soundParts.set(m.press, { read: sound.pressReadAt - sound.press,
        mixed: performance.now() - sound.press,
        queued: (m.mark - playedNow()) * 1000 / sound.rate });
    }
    sound.press = -1;
  }

  function stopAudio() {
    if (sound.context) sound.context.close();
    sound.context = null;
    sound.node = null;
    showSoundLine();
  }

  function fromWorklet(m) {
    if (m.hungry) {
      // A late frame: while the game waits for it, its mixer tops the queue up.
      if (sternhatz.running && !sternhatz.ended && frameWaiter) {
        ++sternhatz.sound.topUps;
        Module._sternhatz_audio_top_up();
      }
      return;
    }
    if (m.recording) {
      const taken = recordingTaken;
      recordingTaken = null;
      if (taken) taken(m.recording);
      return;
    }
    if (m.late !== undefined) {
      ++sternhatz.sound.lateStarts;
      return;
    }
    if (m.onsetFrame !== undefined) {
      // When the sample leaves the browser for the sound device, on the
      // page's clock: when it reaches the speaker, less the device's own
      // delay (outputLatencyMs, reported apart).
      const c = sound.context;
      const ts = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      const device = (c.outputLatency || 0) * 1000;
      const at = ts && ts.performanceTime > 0
        ? ts.performanceTime + (m.onsetFrame / sound.rate - ts.contextTime) * 1000 - device
        : performance.now() + (c.baseLatency || 0) * 1000;
      sternhatz.sound.outputLatencyMs = device;
      const parts = soundParts.get(m.press);
      soundParts.delete(m.press);
      if (sternhatz.sound.latencies.length < kMaxLatencies) {
        sternhatz.sound.latencies.push(at - m.press);
        sternhatz.sound.parts.push(parts);
      }
      return;
    }
    sound.played = m.played;
    sound.playedAt = m.wall;
    if (m.lowest !== Infinity && sternhatz.sound.queueLows.length < 100000) {
      sternhatz.sound.queueLows.push(m.lowest * 1000 / sound.rate);
    }
    sternhatz.sound.underruns = m.underruns;
    if (m.dropouts > sternhatz.sound.dropouts) {
      sternhatz.sound.dropouts = m.dropouts;
      // How long the output had gone without sound from the page then (as
      // the audio thread counts it), or the audio thread had been held up: a
      // margin bridges a late frame, but not a page or a thread that stood still.
      if (sternhatz.sound.stalls.length < 1000) sternhatz.sound.stalls.push(m.starved);
      if (m.starved < kStallMs) sound.marginMs = Math.min(kMaxMarginMs, sound.marginMs + 4);
    }
  }

  // The game stands still (a message box, a pause, a hidden page): the
  // worklet running dry is no dropout then.
  function soundIdle() {
    sound.lastWanted = 0;
    if (sound.node) sound.node.port.postMessage({ idle: true });
  }

  // What the line under the start screen or the game says about sound.
  function showSoundLine() {
    let text = sound.problem;
    if (!text && sound.context && sound.context.state === 'suspended' && !sternhatz.ended &&
        !startScreen.up) {
      text = 'Sound is off until you click or press a key: browsers do not let a gamepad turn it on.';
    }
    sternhatz.sound.line = text;
    const line = $('sound');
    if (line) {
      line.textContent = text;
      line.hidden = !text;
    }
  }

  // ---- the shell the backend calls ------------------------------------------
  const shell = {
    options,
    hasFocus: () => !document.hidden,
    takeClose() {
      const c = closeRequested;
      closeRequested = false;
      return c;
    },
    takeKeys(heap, ptr) {
      for (let i = 0; i < 512; ++i) {
        const down = held[i] | pressed[i];
        heap[ptr + i] = down;
        keyFrames[i] += down;
      }
      pressed.fill(0);
    },
    takeMouseButtons() {
      const b = mouseHeld | mousePressed;
      mousePressed = 0;
      return b;
    },
    showCursor(show) {
      if (canvas) canvas.style.cursor = show ? 'default' : 'none';
    },
    inputError(text) {
      console.error('input option: ' + text);
      setStatus('input option: ' + text);
    },
    waitFrame(frame) {
      sternhatz.frame = frame;
      const next = () => options.virtualClock ? yieldNow() : nextAnimationFrame();
      if (frame !== options.pauseAt) return next();
      sternhatz.paused = true;
      soundIdle();
      return new Promise((resolve) => { resumeWaiter = resolve; }).then(() => {
        sternhatz.paused = false;
        return next();
      });
    },
    frameStarted(frame, workMs) {
      sternhatz.frame = frame;
      const now = performance.now();
      if (frame > 1 && frameTimes.length < kMaxFrameTimes) {
        frameTimes.push(workMs);
        frameGaps.push(now - lastFrameStart);
      }
      lastFrameStart = now;
      if (sound.press >= 0 && !sound.pressRead) {
        sound.pressRead = true;
        sound.pressReadAt = now;
      }
    },
    setCanvasSize(width, height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    },
    present(heap, ptr, width, height) {
      const pixels = new Uint8ClampedArray(heap.buffer, ptr, width * height * 4);
      context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
    },
    messageBox(caption, text) {
      return new Promise((resolve) => {
        $('box-caption').textContent = caption;
        $('box-text').textContent = text;
        $('box').hidden = false;
        sternhatz.messageBoxes.push(caption + ': ' + text);
        soundIdle();
        dialogOpen = () => {
          $('box').hidden = true;
          dialogOpen = null;
          resolve();
        };
        $('box-ok').focus();
      });
    },
    audioOpen(rate) {
      sound.open = true;
      sound.rate = rate;
      if (!options.startAtOnce || sternhatz.sound.started) startAudio(false);
    },
    audioClose() {
      sound.open = false;
      stopAudio();
    },
    // The frames the output needs to last until the next frame's mix (for a
    // top-up between frames, to hold the margin); -1 when it plays nothing,
    // so the game mixes by the clock and drops the sound.
    audioWanted(topUp) {
      if (!soundRunning()) return -1;
      const now = performance.now();
      if (!topUp) {
        if (sound.lastWanted > 0) {
          sound.intervalMs += (Math.min(now - sound.lastWanted, 100) - sound.intervalMs) / 8;
        }
        sound.lastWanted = now;
      }
      const queued = sound.posted - playedNow();
      const ms = topUp ? sound.marginMs : sound.intervalMs + sound.marginMs;
      const target = Math.round(ms * sound.rate / 1000);
      return Math.max(0, target - Math.round(queued));
    },
    // How many frames at the end of the queue (at most max) a sound the
    // frame started can be laid over: from the base latency and a little
    // ahead of where playing has got to.
    audioRoom(max) {
      if (!soundRunning()) return 0;
      const from = Math.ceil(playedNow() + sound.leadMs * sound.rate / 1000);
      const room = Math.max(0, Math.min(max, sound.posted - from));
      sound.overlayAt = sound.posted - room;
      return room;
    },
    // The sounds the frame started, from overlayAt on (audioRoom).
    audioOverlay(heap16, index, frames) {
      if (!soundRunning()) return;
      const m = toFloat(heap16, index, frames, false);
      m.overlay = true;
      m.at = sound.overlayAt;
      markPress(m, sound.overlayAt);
      sound.node.port.postMessage(m, [m.left.buffer, m.right.buffer]);
    },
    audioPlay(heap16, index, frames) {
      if (!soundRunning()) return;
      const m = toFloat(heap16, index, frames, true);
      markPress(m, sound.posted);
      sound.node.port.postMessage(m, [m.left.buffer, m.right.buffer]);
      sound.posted += frames;
    },
    readPad(heap32, axes, buttons) {
      const pad = firstPad();
      if (!pad) return false;
      const scale = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
      for (let i = 0; i < 4; ++i) heap32[axes + i] = scale(pad.axes[i] || 0);
      for (let i = 0; i < 17; ++i) {
        const b = pad.buttons[i];
        heap32[buttons + i] = b ? scale(b.pressed ? Math.max(b.value, 1) : b.value) : 0;
      }
      return true;
    },
    padName() {
      const pad = firstPad();
      return pad ? pad.id : '';
    },
  };

  function firstPad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) if (pad && pad.connected) return pad;
    return null;
  }

  // A zero-delay turn of the browser's event loop (setTimeout would wait 4 ms).
  const channel = new MessageChannel();
  const yieldQueue = [];
  channel.port1.onmessage = () => yieldQueue.shift()();
  function yieldNow() {
    return new Promise((resolve) => {
      yieldQueue.push(resolve);
      channel.port2.postMessage(0);
    });
  }
  // A hidden page gets no animation frames. The game still has to see that
  // it lost the focus: hiding the page ends the wait at once, and while the
  // page stays hidden a frame comes every 100 ms.
  let frameWaiter = null;
  function nextAnimationFrame() {
    return new Promise((resolve) => {
      if (document.hidden) {
        setTimeout(resolve, 100);
        return;
      }
      frameWaiter = resolve;
      requestAnimationFrame(() => {
        frameWaiter = null;
        resolve();
      });
    });
  }
  function onVisibility() {
    if (!document.hidden) return;
    held.fill(0);
    if (sternhatz.running) sternhatz.hiddenWhilePlaying = true;
    soundIdle();
    const w = frameWaiter;
    frameWaiter = null;
    if (w) w();
  }

  // The loading line: Emscripten's own messages ("Downloading data...
  // (loaded/total)", "Running...", "") become a percentage, and nothing once
  // the game runs or has ended, so they never cover the line the end leaves.
  function setStatus(text) {
    const status = $('status');
    if (!status) return;
    const m = /\((\d+)\/(\d+)\)/.exec(text);
    if (m) text = 'Loading\u2026 ' + Math.floor(100 * m[1] / Math.max(1, m[2])) + '%';
    else if (/^(Running|Preparing)/.test(text)) text = '';
    if (sternhatz.running || sternhatz.ended) text = '';
    status.textContent = text;
    status.hidden = !text;
  }

  function downloadLog() {
    let bytes;
    try {
      Module._fflush(0);
      bytes = FS.readFile('/game/Protokoll.txt');
    } catch (e) {
      setStatus('No Protokoll.txt yet');
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = 'Protokoll.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  // ---- the start screen ----------------------------------------------------------
  // Drawn on the game's canvas in the game's look until the first click, key
  // or gamepad button. Only then does the game start: it looks for
  // controllers once, at its start, and a browser shows a pad to the page only
  // after one of its buttons was pressed; a click or key has started the
  // sound by then.
  const startScreen = { up: !options.startAtOnce && !fromDisk, preRan: false, holding: false,
    blink: 0 };

  function drawStartScreen() {
    const g = context2d;
    const w = canvas.width;
    const h = canvas.height;
    g.fillStyle = '#000';
    g.fillRect(0, 0, w, h);
    // The same stars every time.
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    for (let i = 0; i < 90; ++i) {
      const b = 120 + Math.floor(next() * 135);
      g.fillStyle = `rgb(${b},${b},${b})`;
      g.fillRect(Math.floor(next() * w), Math.floor(next() * h * 0.85), 1 + (i % 7 === 0), 1);
    }
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    // Text no smaller than 12 CSS px however small the frame is shown: a
    // line that no longer fits is broken between words.
    const shown = canvas.getBoundingClientRect().width / w || 1;
    const size = (px) => Math.max(px, Math.ceil(12 / shown));
    const lines = (texts, px, y) => {
      g.font = `${size(px)}px sans-serif`;
      const wrapped = [];
      for (const text of texts) {
        let line = '';
        for (const word of text.split(' ')) {
          const longer = line ? line + ' ' + word : word;
          if (line && g.measureText(longer).width > w * 0.94) {
            wrapped.push(line);
            line = word;
          } else {
            line = longer;
          }
        }
        wrapped.push(line);
      }
      const step = size(px) * 1.25;
      wrapped.forEach((line, i) => g.fillText(line, w / 2, y + (i - (wrapped.length - 1) / 2) * step));
    };
    g.fillStyle = '#00ff00';
    g.font = `bold ${Math.round(h / 10)}px sans-serif`;
    g.fillText('Sternhatz-2D', w / 2, h * 0.3);
    const touch = pageHooks.controls && pageHooks.controls.shown();
    lines(touch
      ? ['Level 1 starts level 1 \u00b7 the pad moves \u00b7 FIRE fires',
        'ROCKET fires a rocket \u00b7 QUIT ends the game']
      : ['Tab starts level 1 \u00b7 arrow keys or stick move \u00b7 Space or button A fires',
        'Return fires a rocket \u00b7 Escape or the right mouse button quits'],
    Math.round(h / 32), h * 0.505);
    // The game's panel at the bottom, the prompt above it.
    g.fillStyle = '#9c9494';
    g.fillRect(w * 0.08, h * 0.935, w * 0.84, h * 0.065);
    g.fillStyle = startScreen.blink < 40 ? '#fff' : '#aaa';
    lines([touch ? 'Touch the screen to start' : 'Click, or press any key or gamepad button'],
      Math.round(h / 26), h * 0.8);
  }

  function padButtonDown() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (pad && pad.connected && pad.buttons.some((b) => b.pressed)) return true;
    }
    return false;
  }

  function startScreenFrame() {
    if (!startScreen.up) return;
    if (padButtonDown()) {
      leaveStartScreen(false);
      return;
    }
    startScreen.blink = (startScreen.blink + 1) % 60;
    drawStartScreen();
    requestAnimationFrame(startScreenFrame);
  }

  // gesture: a click or key, which lets the sound start.
  function leaveStartScreen(gesture) {
    if (!startScreen.up) return;
    startScreen.up = false;
    sternhatz.startScreen = false;
    sternhatz.sound.started = true;
    context2d.fillStyle = '#000';
    context2d.fillRect(0, 0, canvas.width, canvas.height);
    startAudio(gesture);
    if (!sternhatz.loadedMs && !sternhatz.ended) setStatus('Loading\u2026');
    if (startScreen.holding) {
      startScreen.holding = false;
      Module.removeRunDependency('start screen');
    }
  }

  // ---- the page's layout ---------------------------------------------------------
  // The frame keeps its shape, as large as fits the visible window less the
  // safe areas of a notched screen, centred on black. Shown smaller than the
  // game's frame it is scaled smoothly, so thin text stays readable; at its
  // size or larger, crisply. The page's buttons (#tools) stand beside or
  // below the frame, never on it: where neither side has room, the frame
  // leaves a strip for them. On a touch screen the touch controls (touch.js)
  // take the bars beside the frame where they are wide enough for them, else
  // the room below it, where the frame then stands at the top; where there is
  // neither, they lie over the frame.
  function safeArea() {
    const view = window.visualViewport;
    const vw = view ? view.width : window.innerWidth;
    const vh = view ? view.height : window.innerHeight;
    const inset = getComputedStyle($('safe'));
    const side = (name) => parseFloat(inset['padding' + name]) || 0;
    const left = side('Left');
    const top = side('Top');
    return { left, top, width: Math.max(0, vw - left - side('Right')),
      height: Math.max(0, vh - top - side('Bottom')) };
  }

  function layout() {
    const area = safeArea();
    const aspect = canvas.width / canvas.height;
    const tools = $('tools');
    const toolsW = tools.offsetWidth + 16;
    const toolsH = tools.offsetHeight + 12;
    const controls = pageHooks.controls && pageHooks.controls.shown() ? pageHooks.controls : null;
    let w = Math.min(area.width, area.height * aspect);
    let h = w / aspect;
    let room = 'none';
    if (controls) {
      if ((area.width - w) / 2 >= controls.sideWidth) room = 'side';
      else if (area.height - h - toolsH >= controls.belowHeight) room = 'below';
      else room = 'over';
    }
    // The controls' bars stay as wide as each other: the buttons have to fit
    // into the right one.
    const spareForTools = room === 'side' ? (area.width - w) / 2 : area.width - w;
    if (room !== 'below' && spareForTools < toolsW && area.height - h < toolsH) {
      h = Math.min(area.height - toolsH, area.width / aspect);
      w = h * aspect;
    }
    w = Math.max(1, Math.floor(w));
    h = Math.max(1, Math.floor(h));
    // Centred, but moved off the buttons' corner when a margin is too narrow
    // (between the controls' bars, only up).
    const spareW = area.width - w;
    const spareH = area.height - h;
    const side = (room === 'side' ? spareW / 2 : spareW) >= toolsW;
    let left = side ? Math.min(spareW / 2, spareW - toolsW) : spareW / 2;
    let top = side ? spareH / 2 : Math.min(spareH / 2, spareH - toolsH);
    if (room === 'side') left = spareW / 2;
    if (room === 'below') top = 0;
    left = Math.floor(area.left + left);
    top = Math.floor(area.top + top);
    const style = canvas.style;
    style.width = w + 'px';
    style.height = h + 'px';
    style.left = left + 'px';
    style.top = top + 'px';
    const view = window.visualViewport;
    const vw = view ? view.width : window.innerWidth;
    const vh = view ? view.height : window.innerHeight;
    tools.style.right = Math.max(8, vw - area.left - area.width + 8) + 'px';
    tools.style.bottom = Math.max(6, vh - area.top - area.height + 6) + 'px';
    const smooth = w * (window.devicePixelRatio || 1) < canvas.width - 0.5;
    style.imageRendering = smooth ? 'auto' : 'pixelated';
    sternhatz.scaling = smooth ? 'smooth' : 'crisp';
    sternhatz.controlsRoom = room;
    if (pageHooks.controls) {
      pageHooks.controls.place(room, area, { left, top, width: w, height: h },
        tools.getBoundingClientRect());
    }
    // The start screen's text follows the size the frame is shown at.
    if (startScreen.up) drawStartScreen();
  }

  function noteLoaded() {
    if (!sternhatz.loadedMs) sternhatz.loadedMs = performance.now();
    setStatus('');
  }

  // ---- the end -------------------------------------------------------------------
  function showEnd(text) {
    $('ended-text').textContent = text;
    $('ended').hidden = false;
    $('again').focus();
    layout();  // the touch controls go: nothing is left to play
    sternhatz.endLine = text;
    setStatus('');
  }

  function endText(status) {
    const replayLine = sternhatzReplay.endLine(status);  // replays (replay.js)
    if (replayLine) return replayLine;
    if (sternhatz.hiddenWhilePlaying) {
      return 'The game has ended: it needs the focus, and the page was hidden ' +
        '(as switching windows ends it on the desktop).';
    }
    if (status === 0) return 'The game has ended.';
    return `The game has ended with an error (exit status ${status}): Protokoll.txt says what failed.`;
  }

  // ---- what tests and the console see -----------------------------------------
  const sternhatz = {
    build: '',  // the game's build: 'game' with wasm SIMD, 'game-nosimd' without
    frame: 0,
    paused: false,
    running: false,
    ended: false,
    exitStatus: null,
    startScreen: !options.startAtOnce && !fromDisk,
    fromDisk: false,  // opened from a file: the page says it needs a web server
    controlsRoom: '',  // where the touch controls are: side, below, over, or none
    hiddenWhilePlaying: false,
    loadedMs: 0,  // from the page's start until the game could start
    endLine: '',
    scaling: '',
    messageBoxes: [],
    frameTimes,
    frameGaps,
    // started: the player left the start screen; latencies: press of a fire
    // key to its sound leaving the browser, in ms (the device adds
    // outputLatencyMs); parts: for each of them, in ms from the press, when
    // the game's frame read the key (read) and when the mix after it was done
    // (mixed), and how much sound was queued in front of the new one then
    // (queued); lateStarts: new sounds whose first moments playing had
    // already passed; queueLows: the least sound queued on the audio thread
    // in each stretch of about 12 ms while the game played, in ms; dropouts: sounds cut short because the output ran dry
    // while the game played (underruns: all the times it ran dry, also in
    // silence), stalls: for each dropout, how long the output had gone
    // without sound from the page or the audio thread had been held up, in
    // ms; line: what the page says about sound.
    sound: { started: false, latencies: [], parts: [], lateStarts: 0, queueLows: [], dropouts: 0,
      underruns: 0,
      stalls: [], topUps: 0, outputLatencyMs: 0, line: '',
      state: () => (sound.context ? sound.context.state : 'none'),
      marginMs: () => sound.marginMs,
      // Keeps the left side of what the output plays from now on, up to
      // seconds; takeRecording() then answers it as 16-bit samples.
      record(seconds) {
        if (sound.node) sound.node.port.postMessage({ record: Math.round(seconds * sound.rate) });
      },
      takeRecording() {
        if (!sound.node) return Promise.resolve([]);
        return new Promise((resolve) => {
          recordingTaken = (samples) => resolve(Array.from(samples, (v) => Math.round(v * 32768)));
          sound.node.port.postMessage({ takeRecording: true });
        });
      } },
    // Goes on after a pause; stops again after frame pauseAt (-1: never).
    resume(pauseAt = -1) {
      options.pauseAt = pauseAt;
      const w = resumeWaiter;
      resumeWaiter = null;
      if (w) w();
    },
    close() { closeRequested = true; },
    // The keys by their codes (KeyboardEvent.code): how many frames read
    // each of them down, and which the next frame reads down.
    keyFrames: (code) => keyFrames[scancodes[code]] || 0,
    keysDown: () => Object.keys(scancodes).filter((code) => held[scancodes[code]] |
      pressed[scancodes[code]]),
    log() {
      try {
        Module._fflush(0);
        return FS.readFile('/game/Protokoll.txt', { encoding: 'utf8' });
      } catch (e) {
        return null;
      }
    },
    downloadLog,
  };
  window.sternhatz = sternhatz;

  // ---- events ------------------------------------------------------------------
  const fireKeys = new Set(['Space', 'Enter', 'NumpadEnter']);
  function onKey(event, down) {
    if (dialogOpen) {
      if (down && (event.code === 'Enter' || event.code === 'Space' || event.code === 'Escape')) {
        event.preventDefault();
        dialogOpen();
      }
      return;
    }
    if (sternhatz.ended) return;
    if (down && startScreen.up) {
      // The key that leaves the start screen is not the game's.
      if (!browserKeys.has(event.code) && !event.ctrlKey && !event.metaKey) {
        event.preventDefault();
        leaveStartScreen(true);
      }
      return;
    }
    if (down) startAudio(true);
    if (scancodes[event.code] === undefined || browserKeys.has(event.code)) return;
    if (event.ctrlKey || event.metaKey) return;  // leave the browser's shortcuts alone
    event.preventDefault();
    gameKey(event.code, down, event.repeat, event.timeStamp);
  }

  // A key down or up as the game reads it; a key pressed and let go between
  // two frames still counts for the next one.
  function gameKey(code, down, repeat, timeStamp) {
    const sc = scancodes[code];
    if (down) {
      if (!repeat && fireKeys.has(code) && soundRunning()) {
        sound.press = timeStamp;
        sound.pressRead = false;
      }
      held[sc] = 1;
      pressed[sc] = 1;
    } else {
      held[sc] = 0;
    }
  }

  // What the page's other scripts use (touch.js, the touch controls): the
  // keyboard's keys by their codes, the gesture that lets sound play (and
  // leaves the start screen), and their part in the layout.
  const pageHooks = {
    // Keys go to the game only while it plays: as with the keyboard, the
    // touch that leaves the start screen is not the game's.
    key(code, down) {
      if (scancodes[code] === undefined) return;
      if (!down) {
        gameKey(code, false, false, 0);
        return;
      }
      if (dialogOpen || sternhatz.ended || startScreen.up) return;
      gameKey(code, true, false, performance.now());
    },
    gesture() {
      if (startScreen.up) leaveStartScreen(true);
      else if (!sternhatz.ended) startAudio(true);
    },
    startScreenUp: () => startScreen.up,
    // Whether there is a game to play: not when it has ended, nor opened from a file.
    playable: () => !fromDisk && !sternhatz.ended,
    layout: () => layout(),
    // touch.js: { shown(), sideWidth, belowHeight, place(room, area, frame, tools) }
    controls: null,
  };
  window.sternhatzPage = pageHooks;
  const mouseBit = (button) => ({ 0: 1, 2: 2, 1: 4, 3: 8 })[button] || 0;

  // The page's elements exist already: this script stands at the end of the body.
  {
    canvas = $('screen');
    context2d = canvas.getContext('2d', { alpha: false });
    window.addEventListener('keydown', (e) => onKey(e, true));
    window.addEventListener('keyup', (e) => onKey(e, false));
    window.addEventListener('blur', () => held.fill(0));
    window.addEventListener('resize', layout);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('mousedown', (e) => {
      if (startScreen.up && !$('tools').contains(e.target)) leaveStartScreen(true);
    });
    canvas.addEventListener('mousedown', (e) => {
      if (startScreen.up || sternhatz.ended) return;
      startAudio(true);
      mouseHeld |= mouseBit(e.button);
      mousePressed |= mouseBit(e.button);
    });
    window.addEventListener('mouseup', (e) => { mouseHeld &= ~mouseBit(e.button); });
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    $('box-ok').addEventListener('click', () => dialogOpen && dialogOpen());
    $('log').addEventListener('click', (e) => {
      e.currentTarget.blur();
      downloadLog();
    });
    $('again').addEventListener('click', () => location.reload());
    layout();
    if (fromDisk) {
      $('status').hidden = true;
      $('fromdisk').hidden = false;
      sternhatz.fromDisk = true;
    }
    if (startScreen.up) startScreenFrame();
  }

  window.Module = {
    shell,
    print: (text) => console.log(text),
    printErr: (text) => {
      console.warn(text);
      sternhatzReplay.errorLine(text);  // replays (replay.js)
    },
    setStatus: (text) => setStatus(text),
    // The game waits for the start screen, while its files load.
    // When the game's files are in and only the start screen holds it.
    monitorRunDependencies(left) {
      if (startScreen.preRan && left <= (startScreen.holding ? 1 : 0)) noteLoaded();
    },
    preRun: [() => {
      sternhatzReplay.preRun(Module);  // replays (replay.js): record this game, or play one
      startScreen.preRan = true;
      if (!startScreen.up) return;
      startScreen.holding = true;
      Module.addRunDependency('start screen');
    }],
    onRuntimeInitialized() {
      // The game reads its files from, and writes its log to, its own folder.
      FS.chdir('/game');
      for (const name of options.without) {
        try { FS.unlink('/game/' + name); } catch (e) { /* not there anyway */ }
      }
      noteLoaded();
      sternhatz.running = true;
      setStatus('');
    },
    postRun() {
      // The game's main hands control back at its first frame and returns
      // much later, when Asyncify has rewound it for the last time.
      if (typeof Asyncify !== 'undefined' && Asyncify.currData) {
        Asyncify.whenDone().then((status) => Module.onExit(status),
          (error) => { console.error(error); Module.onExit(1); });
      }
    },
    onExit(status) {
      if (sternhatz.ended) return;
      sternhatz.running = false;
      sternhatz.ended = true;
      sternhatz.exitStatus = status;
      sound.open = false;
      stopAudio();
      showEnd(endText(status));
    },
    onAbort(what) {
      if (sternhatz.ended) return;
      sternhatz.running = false;
      sternhatz.ended = true;
      sternhatz.exitStatus = 1;
      stopAudio();
      showEnd('The game could not run in this browser: ' + what);
    },
  };

  // The game built for wasm SIMD, or in a browser without it the same game
  // built without (the same pixels, drawn more slowly). The probe is the
  // smallest module with a SIMD instruction: a function that answers a v128.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
    10, 22, 1, 20, 0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);
  sternhatz.build = !options.noSimd && typeof WebAssembly === 'object' &&
    WebAssembly.validate(simdProbe) ? 'game' : 'game-nosimd';
  if (!fromDisk) {
    const script = document.createElement('script');
    script.src = sternhatz.build + '.js';
    script.async = true;
    script.onerror = () => Module.onAbort('its files could not be loaded.');
    document.body.appendChild(script);
  }

  // Keeps the game's files for offline play (the page must come from a web
  // server; localhost counts as secure).
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('service worker: ' + e));
    });
  }
})();
