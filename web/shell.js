// The page around the game: options from the address, keyboard, mouse and
// gamepad state for the browser backend, the canvas, message boxes as a
// modal dialog, sound through WebAudio, and the protocol log for download.
// Tests and the console reach the running game through window.sternhatz.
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
  };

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
  let mouseHeld = 0;
  let mousePressed = 0;
  let closeRequested = false;
  let resumeWaiter = null;
  let dialogOpen = null;  // the OK action of the open message box
  const frameTimes = [];
  const kMaxFrameTimes = 100000;

  const $ = (id) => document.getElementById(id);
  let canvas = null;
  let context2d = null;

  // ---- sound ---------------------------------------------------------------
  const audio = {
    wanted: false, rate: 44100, context: null, node: null,
    ring: new Float32Array(2 * 16384), read: 0, queued: 0,
  };
  const kRingFrames = 16384;
  const kMaxQueued = 6144;  // about 140 ms; more is dropped to keep sound in time

  function startAudio() {
    if (!audio.wanted || audio.context) {
      if (audio.context && audio.context.state === 'suspended') audio.context.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio.context = new Context({ sampleRate: audio.rate });
    } catch (e) {
      audio.context = new Context();
    }
    // The context plays at the mix rate we asked for (browsers resample to
    // the device); a script processor pulls from the ring.
    const node = audio.context.createScriptProcessor(1024, 0, 2);
    node.onaudioprocess = (event) => {
      const left = event.outputBuffer.getChannelData(0);
      const right = event.outputBuffer.getChannelData(1);
      for (let i = 0; i < left.length; ++i) {
        if (audio.queued > 0) {
          left[i] = audio.ring[2 * audio.read];
          right[i] = audio.ring[2 * audio.read + 1];
          audio.read = (audio.read + 1) % kRingFrames;
          --audio.queued;
        } else {
          left[i] = right[i] = 0;
        }
      }
    };
    node.connect(audio.context.destination);
    audio.node = node;
    audio.context.resume();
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
      for (let i = 0; i < 512; ++i) heap[ptr + i] = held[i] | pressed[i];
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
      return new Promise((resolve) => { resumeWaiter = resolve; }).then(() => {
        sternhatz.paused = false;
        return next();
      });
    },
    frameStarted(frame, workMs) {
      sternhatz.frame = frame;
      if (frame > 1 && frameTimes.length < kMaxFrameTimes) frameTimes.push(workMs);
    },
    setCanvasSize(width, height) {
      canvas.width = width;
      canvas.height = height;
      canvas.style.setProperty('--aspect', width / height);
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
        dialogOpen = () => {
          $('box').hidden = true;
          dialogOpen = null;
          resolve();
        };
        $('box-ok').focus();
      });
    },
    audioOpen(rate) {
      audio.wanted = true;
      audio.rate = rate;
      audio.queued = 0;
    },
    audioClose() {
      audio.wanted = false;
      if (audio.context) audio.context.close();
      audio.context = null;
      audio.node = null;
      audio.queued = 0;
    },
    audioPlay(heap16, index, frames) {
      if (!audio.context || audio.context.state !== 'running') return;
      for (let i = 0; i < frames; ++i) {
        if (audio.queued >= kMaxQueued) {  // drop the oldest
          audio.read = (audio.read + 1) % kRingFrames;
          --audio.queued;
        }
        const at = (audio.read + audio.queued) % kRingFrames;
        audio.ring[2 * at] = heap16[index + 2 * i] / 32768;
        audio.ring[2 * at + 1] = heap16[index + 2 * i + 1] / 32768;
        ++audio.queued;
      }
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
  function nextAnimationFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }

  function setStatus(text) {
    const status = $('status');
    if (!status) return;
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

  // ---- what tests and the console see -----------------------------------------
  const sternhatz = {
    frame: 0,
    paused: false,
    running: false,
    ended: false,
    exitStatus: null,
    messageBoxes: [],
    frameTimes,
    // Goes on after a pause; stops again after frame pauseAt (-1: never).
    resume(pauseAt = -1) {
      options.pauseAt = pauseAt;
      const w = resumeWaiter;
      resumeWaiter = null;
      if (w) w();
    },
    close() { closeRequested = true; },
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
  function onKey(event, down) {
    if (dialogOpen) {
      if (down && (event.code === 'Enter' || event.code === 'Space' || event.code === 'Escape')) {
        event.preventDefault();
        dialogOpen();
      }
      return;
    }
    if (down) startAudio();
    const sc = scancodes[event.code];
    if (sc === undefined || browserKeys.has(event.code)) return;
    if (event.ctrlKey || event.metaKey) return;  // leave the browser's shortcuts alone
    event.preventDefault();
    if (down) {
      held[sc] = 1;
      pressed[sc] = 1;
    } else {
      held[sc] = 0;
    }
  }
  const mouseBit = (button) => ({ 0: 1, 2: 2, 1: 4, 3: 8 })[button] || 0;

  // The page's elements exist already: this script stands at the end of the body.
  {
    canvas = $('screen');
    context2d = canvas.getContext('2d', { alpha: false });
    window.addEventListener('keydown', (e) => onKey(e, true));
    window.addEventListener('keyup', (e) => onKey(e, false));
    window.addEventListener('blur', () => held.fill(0));
    canvas.addEventListener('mousedown', (e) => {
      startAudio();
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
  }

  window.Module = {
    shell,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => setStatus(text),
    onRuntimeInitialized() {
      // The game reads its files from, and writes its log to, its own folder.
      FS.chdir('/game');
      for (const name of options.without) {
        try { FS.unlink('/game/' + name); } catch (e) { /* not there anyway */ }
      }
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
      audio.wanted = false;
      if (audio.context) audio.context.close();
      setStatus('The game has ended. Reload the page to play again.');
    },
  };
})();
