// Replays on the page. Every game is recorded, as the desktop's --record
// records it, into the game's memory file system; "Save replay" downloads
// the recording (during a game, what was written out up to its last check:
// it plays as a recording cut short). A replay file dropped on the page or
// chosen with "Play a replay", or ?replay=URL from the same origin, is played
// instead of a game, with the recorded clock and input: the bar above the
// game pauses, steps and leaves it, and when the playback departs or the
// file was cut short the game's own message stays on the page.
//
// shell.js calls the hooks of window.sternhatzReplay: preRun (before the
// game starts), errorLine (each line the game writes to standard error) and
// endLine (the line the page shows when the game has ended).
'use strict';

window.sternhatzReplay = (function () {
  const kRecordPath = '/recording.replay';
  const kPlayPath = '/playing.replay';
  const kHandOver = 'sternhatz-replay';  // a replay chosen during a game, across the reload
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);

  const state = {
    playing: false,  // a replay plays instead of a game
    name: '',  // the replay's file name or address
    text: null,  // its contents, once known
    message: '',  // the game's own line about the replay (a departure, a cut-short file)
    problem: '',  // why the replay could not be had at all
  };

  try {
    const handed = sessionStorage.getItem(kHandOver);
    if (handed !== null) {
      sessionStorage.removeItem(kHandOver);
      const { name, text } = JSON.parse(handed);
      Object.assign(state, { playing: true, name, text });
    }
  } catch (e) { /* no session storage: nothing was handed over */ }
  if (!state.playing && params.has('replay')) {
    state.playing = true;
    state.name = params.get('replay');
  }

  // The file name a recording is saved under: the moment it is saved.
  function savedName(now) {
    const two = (n) => String(n).padStart(2, '0');
    return `sternhatz-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-` +
      `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.replay`;
  }

  function recording() {
    try {
      Module._fflush(0);
      return FS.readFile(kRecordPath, { encoding: 'utf8' });
    } catch (e) {
      return null;
    }
  }

  // Downloads the recording; answers its name and text (null: none yet).
  function save() {
    const text = recording();
    if (text === null) {
      showLine('Nothing has been recorded yet.');
      return null;
    }
    const name = savedName(new Date());
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    return { name, text };
  }

  // A replay chosen on the page plays in a fresh page: the game that runs
  // now cannot be wound back. The address keeps its other options.
  function playFile(file) {
    const reader = new FileReader();
    reader.onload = () => {
      try {
        sessionStorage.setItem(kHandOver, JSON.stringify({ name: file.name, text: reader.result }));
      } catch (e) {
        showLine(`${file.name} is too large to hand over to the page (${e.name}).`);
        return;
      }
      params.delete('replay');
      const query = params.toString();
      location.replace(location.pathname + (query ? '?' + query : ''));
    };
    reader.onerror = () => showLine(`${file.name} could not be read.`);
    reader.readAsText(file);
  }

  function leave() {
    params.delete('replay');
    const query = params.toString();
    location.replace(location.pathname + (query ? '?' + query : ''));
  }

  function showLine(text) {
    const line = $('replay-line');
    line.textContent = text;
    $('replay-bar').hidden = !state.playing && !text;
  }

  // The game's paths stand for the replay's own name in what the page shows.
  const named = (text) => text.split(kPlayPath).join(state.name);

  // ---- the hooks of shell.js ------------------------------------------------------
  function preRun(module) {
    if (!state.playing) {
      ENV.STERNHATZ_RECORD = kRecordPath;
      return;
    }
    const start = (text) => {
      FS.writeFile(kPlayPath, text);
      ENV.STERNHATZ_REPLAY = kPlayPath;
    };
    if (state.text !== null) {
      start(state.text);
      return;
    }
    // ?replay=URL: only from where the page itself comes from.
    let url;
    try {
      url = new URL(state.name, location.href);
    } catch (e) {
      url = null;
    }
    if (!url || url.origin !== location.origin) {
      state.problem = `The replay ${state.name} is not on this page's own site: it is not loaded.`;
      module.addRunDependency('replay');  // the game does not start
      showLine(state.problem);
      return;
    }
    module.addRunDependency('replay');
    fetch(url).then((response) => {
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      return response.text();
    }).then((text) => {
      state.text = text;
      start(text);
      module.removeRunDependency('replay');
    }, (error) => {
      state.problem = `The replay ${state.name} could not be loaded: ${error.message}.`;
      showLine(state.problem);
    });
  }

  function errorLine(text) {
    if (!state.playing) return;
    // "desync at frame N: ...", "replay ... cut short after frame N: ...", and
    // the game's refusal of a file it cannot play ("sternhatz: FILE: ...").
    if (/desync at frame \d+|cut short after frame \d+|^sternhatz: /.test(text)) {
      state.message = state.message ? state.message + ' ' + named(text) : named(text);
      showLine(state.message);
    }
  }

  function endLine(status) {
    if (!state.playing) return '';
    $('replay-pause').disabled = $('replay-step').disabled = true;
    if (state.message) return `The replay ${state.name} ended: ${state.message}`;
    if (status === 0) return `The replay ${state.name} played to its end, in step with its recording.`;
    return `The replay ${state.name} ended with exit status ${status}.`;
  }

  // ---- the page's controls ------------------------------------------------------------
  {
    $('replay-save').hidden = state.playing;
    $('replay-save').addEventListener('click', (e) => {
      e.currentTarget.blur();
      save();
    });
    $('replay-open').addEventListener('click', (e) => {
      e.currentTarget.blur();
      $('replay-file').click();
    });
    $('replay-file').addEventListener('change', (e) => {
      if (e.target.files.length > 0) playFile(e.target.files[0]);
    });
    window.addEventListener('dragover', (e) => e.preventDefault());
    window.addEventListener('drop', (e) => {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length > 0) playFile(e.dataTransfer.files[0]);
    });
    // Pause stops after the running frame; Step plays one frame more.
    $('replay-pause').addEventListener('click', (e) => {
      e.currentTarget.blur();
      const s = window.sternhatz;
      if (s.paused) {
        s.resume(-1);
        e.currentTarget.textContent = 'Pause';
      } else {
        Module.shell.options.pauseAt = s.frame + 1;
        e.currentTarget.textContent = 'Go on';
      }
    });
    $('replay-step').addEventListener('click', (e) => {
      e.currentTarget.blur();
      const s = window.sternhatz;
      if (s.paused) s.resume(s.frame + 1);
      else Module.shell.options.pauseAt = s.frame + 1;
      $('replay-pause').textContent = 'Go on';
    });
    $('replay-leave').addEventListener('click', leave);
    if (state.playing) showLine(`Replay: ${state.name}`);
  }

  return {
    get playing() { return state.playing; },
    get message() { return state.message; },
    recording,
    save,
    preRun,
    errorLine,
    endLine,
  };
})();
