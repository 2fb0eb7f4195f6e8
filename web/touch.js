// The touch controls. On a touch screen the page draws a pad for the four
// directions and the diagonals, fire and rocket buttons, "start level 1" and
// "quit" (behind a question, so that a stray touch does not end the game).
// They press and release the keyboard's own keys (the arrows, Space, Return,
// Tab, Escape) through shell.js, so the game, its key flags and a recording
// of the game cannot tell them from the keyboard. Every finger is followed on
// its own: moving and firing go together. A keyboard or gamepad works beside
// them as ever.
//
// shell.js lays the page out and tells the controls their room: the bars
// beside the frame (a landscape phone), the room below it (portrait), or,
// where there is neither, over the frame, half transparent there and off the
// game's panel at the bottom and its frame-rate line at the top left.
'use strict';

(function () {
  const page = window.sternhatzPage;
  if (!page) return;
  const kMin = 44;  // the least size of a control, in CSS px
  const kGap = 8;
  // The game's frame, and what of it the controls must leave free when they
  // lie over it: the panel's rows at the bottom, the frame-rate line's box.
  const kFrameW = 1024;
  const kFrameH = 768;
  const kPanelTop = 712;
  const kRateRight = 150;
  const kRateBottom = 30;

  const style = document.createElement('style');
  style.textContent = `
    .touch {
      position: fixed; box-sizing: border-box; display: flex; align-items: center;
      justify-content: center; margin: 0; padding: 0; border: 2px solid #6a6; color: #cfc;
      background: rgba(40, 80, 40, 0.55); font: bold 14px sans-serif; touch-action: none;
      user-select: none; -webkit-user-select: none; -webkit-touch-callout: none;
      white-space: nowrap; overflow: hidden;
    }
    .touch[hidden], #quit-box[hidden] { display: none; }
    .touch.held { background: rgba(90, 170, 90, 0.8); }
    .touch.over { opacity: 0.4; }
    .touch.round { border-radius: 50%; }
    #touch-move { border-radius: 50%; background: rgba(40, 80, 40, 0.35); }
    #touch-move::before, #touch-move::after {
      content: ''; position: absolute; background: rgba(160, 220, 160, 0.35);
    }
    #touch-move::before { left: 48%; right: 48%; top: 12%; bottom: 12%; }
    #touch-move::after { top: 48%; bottom: 48%; left: 12%; right: 12%; }
    #touch-knob {
      position: absolute; width: 38%; height: 38%; border-radius: 50%;
      background: rgba(140, 220, 140, 0.6); pointer-events: none; transform: translate(-50%, -50%);
    }
    #quit-box {
      position: fixed; inset: 0; display: flex; align-items: center; justify-content: center;
      background: rgba(0, 0, 0, 0.6);
    }
    #quit-box > div {
      background: #111; border: 1px solid #6a6; color: #cfc; padding: 16px; text-align: center;
      font: 18px sans-serif;
    }
    #quit-box button {
      min-width: 96px; min-height: 48px; margin: 12px 8px 0; font: 16px sans-serif;
    }`;
  document.head.appendChild(style);

  // The controls, each with the key it holds (the pad holds the arrows).
  const defs = [
    { id: 'move', label: 'move', text: '' },
    { id: 'fire', label: 'fire', text: 'FIRE', code: 'Space', round: true },
    { id: 'rocket', label: 'rocket', text: 'ROCKET', code: 'Enter', round: true },
    { id: 'start', label: 'start level 1', text: 'Level 1', code: 'Tab' },
    { id: 'quit', label: 'quit', text: 'QUIT' },
  ];
  const el = {};
  for (const d of defs) {
    const b = document.createElement('div');
    b.id = 'touch-' + d.id;
    b.className = 'touch' + (d.round ? ' round' : '');
    b.setAttribute('role', 'button');
    b.setAttribute('aria-label', d.label);
    b.textContent = d.text;
    b.hidden = true;
    el[d.id] = b;
    document.body.appendChild(b);
  }
  const knob = document.createElement('div');
  knob.id = 'touch-knob';
  knob.style.left = knob.style.top = '50%';
  el.move.appendChild(knob);

  const quitBox = document.createElement('div');
  quitBox.id = 'quit-box';
  quitBox.hidden = true;
  quitBox.setAttribute('role', 'dialog');
  quitBox.setAttribute('aria-modal', 'true');
  quitBox.innerHTML = '<div><div>End the game?</div>' +
    '<button id="quit-yes" type="button">End it</button>' +
    '<button id="quit-no" type="button">Play on</button></div>';
  document.body.appendChild(quitBox);

  // ---- keys: each held by as many fingers as hold it ------------------------------
  const holders = new Map();  // code -> fingers holding it
  function hold(code, down) {
    const n = (holders.get(code) || 0) + (down ? 1 : -1);
    if (n < 0) return;
    holders.set(code, n);
    if (down && n === 1) page.key(code, true);
    if (!down && n === 0) page.key(code, false);
  }

  // A finger on the pad holds the arrows of its direction from the pad's
  // middle: eight directions of 45 degrees each, none near the middle.
  const kArrows = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
  function arrowsAt(x, y) {
    const r = el.move.getBoundingClientRect();
    const dx = x - (r.left + r.width / 2);
    const dy = y - (r.top + r.height / 2);
    const len = Math.hypot(dx, dy);
    const held = new Set();
    knob.style.left = 50 + 50 * Math.max(-1, Math.min(1, dx / (r.width / 2))) + '%';
    knob.style.top = 50 + 50 * Math.max(-1, Math.min(1, dy / (r.height / 2))) + '%';
    if (len < r.width * 0.12) return held;
    const kSin = Math.sin(Math.PI / 8);
    if (dx / len > kSin) held.add('ArrowRight');
    if (dx / len < -kSin) held.add('ArrowLeft');
    if (dy / len > kSin) held.add('ArrowDown');
    if (dy / len < -kSin) held.add('ArrowUp');
    return held;
  }

  const fingers = new Map();  // pointerId -> { id, keys: Set of codes }
  function setKeys(finger, keys) {
    for (const code of finger.keys) if (!keys.has(code)) hold(code, false);
    for (const code of keys) if (!finger.keys.has(code)) hold(code, true);
    finger.keys = keys;
  }
  function release(pointerId) {
    const finger = fingers.get(pointerId);
    if (!finger) return;
    fingers.delete(pointerId);
    setKeys(finger, new Set());
    el[finger.id].classList.remove('held');
    if (finger.id === 'move') knob.style.left = knob.style.top = '50%';
  }
  function releaseAll() {
    for (const id of [...fingers.keys()]) release(id);
  }

  for (const d of defs) {
    const b = el[d.id];
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      try { b.setPointerCapture(e.pointerId); } catch (_) { /* a finger already gone */ }
      release(e.pointerId);
      const finger = { id: d.id, keys: new Set() };
      fingers.set(e.pointerId, finger);
      b.classList.add('held');
      if (d.id === 'move') setKeys(finger, arrowsAt(e.clientX, e.clientY));
      else if (d.code) setKeys(finger, new Set([d.code]));
    });
    b.addEventListener('pointermove', (e) => {
      const finger = fingers.get(e.pointerId);
      if (finger && finger.id === 'move') setKeys(finger, arrowsAt(e.clientX, e.clientY));
    });
    const up = (e) => {
      const finger = fingers.get(e.pointerId);
      release(e.pointerId);
      if (e.type === 'pointerup' && finger && d.id === 'quit' && page.playable() &&
          !page.startScreenUp()) {
        quitBox.hidden = false;
      }
    };
    b.addEventListener('pointerup', up);
    b.addEventListener('pointercancel', up);
    b.addEventListener('lostpointercapture', (e) => release(e.pointerId));
    b.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  document.getElementById('quit-yes').addEventListener('click', () => {
    quitBox.hidden = true;
    page.key('Escape', true);
    page.key('Escape', false);
  });
  document.getElementById('quit-no').addEventListener('click', () => { quitBox.hidden = true; });
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });

  // ---- touch: shows the controls, starts sound, asks for full screen --------------
  let touchSeen = navigator.maxTouchPoints > 0 ||
    (window.matchMedia && matchMedia('(any-pointer: coarse)').matches);
  let fullscreenAsked = false;
  // A touch lets sound play when it ends (browsers take a touch's end as the
  // gesture), and the first one on the start screen leaves it and asks for
  // full screen.
  window.addEventListener('pointerup', (e) => {
    if (e.pointerType !== 'touch') return;
    if (!touchSeen) {
      touchSeen = true;
      page.layout();
    }
    if (!quitBox.hidden && quitBox.contains(e.target)) return;
    if (document.getElementById('tools').contains(e.target)) return;
    const starting = page.startScreenUp();
    page.gesture();
    if (starting && !fullscreenAsked) {
      fullscreenAsked = true;
      const root = document.documentElement;
      const ask = root.requestFullscreen || root.webkitRequestFullscreen;
      if (ask && !document.fullscreenElement) {
        try {
          const asked = ask.call(root, { navigationUI: 'hide' });
          if (asked && asked.catch) asked.catch(() => { /* the browser says no: play as is */ });
        } catch (_) { /* no full screen here */ }
      }
    }
  }, true);
  // No mouse events after a touch (a click still comes, for the page's
  // buttons): a touch on the picture is no mouse button for the game.
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') e.preventDefault();
  });

  // ---- their place ----------------------------------------------------------------
  const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
  const place = (b, x, y, w, h, over) => {
    b.hidden = false;
    b.classList.toggle('over', over);
    b.style.left = Math.round(x) + 'px';
    b.style.top = Math.round(y) + 'px';
    b.style.width = Math.round(w) + 'px';
    b.style.height = Math.round(h ?? w) + 'px';
    b.style.fontSize = Math.round(clamp(w / 6, 9, 16)) + 'px';
  };

  // A bar beside the frame: the small button at its top, the big control
  // below it, and on the right above the page's buttons.
  function inColumn(x, width, top, bottom, small, big, second) {
    const smallW = clamp(width - 2 * kGap, kMin, 96);
    place(small, x + (width - smallW) / 2, top + kGap, smallW, kMin, false);
    const free = bottom - (top + kMin + 3 * kGap);
    if (second) {
      const size = clamp(Math.min(width - 2 * kGap, free * 0.55), kMin, 150);
      const size2 = clamp(Math.min(size * 0.75, free - size - kGap), kMin, 120);
      place(big, x + (width - size) / 2, bottom - kGap - size, size, size, false);
      place(second, x + (width - size2) / 2, bottom - 2 * kGap - size - size2, size2, size2, false);
    } else {
      const size = clamp(Math.min(width - 2 * kGap, free), kMin, 200);
      place(big, x + (width - size) / 2, bottom - kGap - size - (free - size) * 0.25, size, size,
        false);
    }
  }

  page.controls = {
    // The narrowest bar beside the frame, and the least room below it, that
    // the controls fit into.
    sideWidth: 120,
    belowHeight: 160,
    shown: () => touchSeen && page.playable(),
    place(room, area, frame, tools) {
      if (room === 'none') {
        for (const d of defs) el[d.id].hidden = true;
        quitBox.hidden = true;
        releaseAll();
        return;
      }
      const right = area.left + area.width;
      const bottom = area.top + area.height;
      if (room === 'side') {
        const barW = frame.left - area.left;
        inColumn(area.left, barW, area.top, bottom, el.start, el.move, null);
        inColumn(frame.left + frame.width, right - frame.left - frame.width, area.top,
          Math.min(bottom, tools.top), el.quit, el.fire, el.rocket);
      } else if (room === 'below') {
        // The small buttons in a row at the top, the pad at the left, fire
        // and rocket at the right.
        const top = frame.top + frame.height;
        const low = Math.min(bottom, tools.top) - kGap;
        const smallW = 96;
        place(el.start, area.left + area.width / 2 - smallW - kGap / 2, top + kGap, smallW, kMin,
          false);
        place(el.quit, area.left + area.width / 2 + kGap / 2, top + kGap, smallW, kMin, false);
        const free = low - (top + kMin + 2 * kGap);
        // The pad, fire and rocket side by side: 1 + 0.62 + 0.5 of the pad's size.
        const size = clamp(Math.min(free, area.width * 0.42, (area.width - 6 * kGap) / 2.12),
          kMin, 220);
        const y = top + kMin + 2 * kGap + (free - size) / 2;
        place(el.move, area.left + kGap * 2, y, size, size, false);
        const fire = clamp(size * 0.62, kMin, 140);
        const rocket = clamp(size * 0.5, kMin, 110);
        place(el.fire, right - kGap * 2 - fire, y + size - fire, fire, fire, false);
        place(el.rocket, right - kGap * 3 - fire - rocket, y, rocket, rocket, false);
      } else {
        // Over the frame: between the frame-rate line's rows and the
        // panel's, the small buttons at the top right.
        const sx = frame.width / kFrameW;
        const sy = frame.height / kFrameH;
        const top = frame.top + Math.ceil(kRateBottom * sy);
        const low = frame.top + Math.floor(kPanelTop * sy) - kGap;
        const left = frame.left + kGap;
        const rightEdge = frame.left + frame.width - kGap;
        const smallW = clamp(frame.width * 0.09, kMin, 96);
        place(el.quit, rightEdge - smallW, frame.top + kGap, smallW, kMin, true);
        place(el.start, Math.max(frame.left + kRateRight * sx, rightEdge - 2 * smallW - kGap),
          frame.top + kGap, smallW, kMin, true);
        const size = clamp(Math.min((low - top) * 0.5, frame.width * 0.22), kMin, 200);
        place(el.move, left, low - size, size, size, true);
        const fire = clamp(size * 0.62, kMin, 140);
        const rocket = clamp(size * 0.5, kMin, 110);
        place(el.fire, rightEdge - fire, low - fire, fire, fire, true);
        place(el.rocket, rightEdge - fire - kGap - rocket, low - fire - rocket * 0.6, rocket,
          rocket, true);
      }
    },
  };
  page.layout();
})();
