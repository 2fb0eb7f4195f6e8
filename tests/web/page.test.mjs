// The game in the browser: the page from build-web/ in headless Chromium,
// against the headless runner of the same commit.
//
// Environment: WEB_DIR (the page, default build-web), RUNNER (default
// build/bin/sternhatz-headless), DATA_DIR (the game's files for the runner,
// default build/bin), CHROMIUM (default /usr/bin/chromium).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(process.env.WEB_DIR || path.join(root, 'build-web'));
const runner = path.resolve(process.env.RUNNER || path.join(root, 'build/bin/sternhatz-headless'));
const dataDir = path.resolve(process.env.DATA_DIR || path.join(root, 'build/bin'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kTimeout = 60000;

// ---- the headless runner's frames --------------------------------------------------
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'sternhatz-web-'));

// Screenshots of the given frames, for the input script, as {width, height, rgb}.
function runnerFrames(script, frames) {
  const input = path.join(work, `input-${Date.now()}-${Math.random()}.txt`);
  fs.writeFileSync(input, script);
  const args = ['--dir', dataDir, '--frames', String(Math.max(...frames) + 1), '--input', input];
  for (const f of frames) args.push('--screenshot', `${f}:${path.join(work, `frame-${f}.bmp`)}`);
  execFileSync(runner, args, { stdio: ['ignore', 'ignore', 'pipe'], cwd: work });
  return frames.map((f) => readBmp(path.join(work, `frame-${f}.bmp`)));
}

// A 24-bit bottom-up BMP as top-down RGB bytes.
function readBmp(file) {
  const b = fs.readFileSync(file);
  const width = b.readInt32LE(18);
  const height = b.readInt32LE(22);
  const offset = b.readUInt32LE(10);
  const rowBytes = (width * 3 + 3) & ~3;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      rgb[(y * width + x) * 3] = b[row + x * 3 + 2];
      rgb[(y * width + x) * 3 + 1] = b[row + x * 3 + 1];
      rgb[(y * width + x) * 3 + 2] = b[row + x * 3];
    }
  }
  return { width, height, rgb };
}

// The laser's sound as the runner mixes it: the left side, from its first
// sample that is not silence to its last.
function runnerLaser() {
  const input = path.join(work, 'laser.txt');
  const wav = path.join(work, 'laser.wav');
  fs.writeFileSync(input, '1 TAB\n20 SPACE\n22\n');
  execFileSync(runner, ['--dir', dataDir, '--frames', '60', '--input', input, '--audio-out', wav],
    { stdio: ['ignore', 'ignore', 'pipe'], cwd: work });
  const b = fs.readFileSync(wav);
  let at = 12;
  while (b.toString('latin1', at, at + 4) !== 'data') at += 8 + b.readUInt32LE(at + 4);
  const left = [];
  for (let i = at + 8; i + 4 <= at + 8 + b.readUInt32LE(at + 4); i += 4) left.push(b.readInt16LE(i));
  const first = left.findIndex((v) => v !== 0);
  const last = left.findLastIndex((v) => v !== 0);
  return left.slice(first, last + 1);
}

// ---- the page -------------------------------------------------------------------------
let server;
let browser;
let base;

// A stand-in for a standard-mapping pad, as the browser shows it: absent
// until one of its buttons is pressed, 1.5 s after the page opened. The page
// plugs it in itself: whatever the test does in the page (evaluate) counts
// as a gesture and would let the sound start.
function fakeGamepad() {
  window.testPad = null;
  navigator.getGamepads = () => [window.testPad];
  setTimeout(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    buttons[0] = { pressed: true, value: 1 };
    window.testPad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true,
      mapping: 'standard', axes: [0, 0, 0, 0], buttons, timestamp: performance.now() };
  }, 1500);
}

const kPhone = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/126.0.0.0 Mobile Safari/537.36';

// viewport: puppeteer's; one with isMobile also gets a phone's user agent.
// insets: the safe area's insets of a notched screen ({left, top, right, bottom}).
async function openPage(query, { viewport = { width: 1024, height: 768 }, gamepad = false,
  at = base, insets = null } = {}) {
  const page = await browser.newPage();
  if (viewport.isMobile) await page.setUserAgent(kPhone);
  await page.setViewport(viewport);
  if (insets) {
    await (await page.createCDPSession()).send('Emulation.setSafeAreaInsetsOverride', { insets });
  }
  if (gamepad) await page.evaluateOnNewDocument(fakeGamepad);
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
  await page.goto(`${at}/index.html${query ? '?' + query : ''}`);
  return { page, problems };
}

const pausedAt = (page, frame) => page.waitForFunction(
  (f) => window.sternhatz && sternhatz.paused && sternhatz.frame === f, { timeout: kTimeout }, frame);

// The canvas as RGB bytes.
async function canvasFrame(page) {
  const { width, height, data } = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const rgb = new Uint8Array(c.width * c.height * 3);
    for (let i = 0, j = 0; i < pixels.length; i += 4, j += 3) {
      rgb[j] = pixels[i];
      rgb[j + 1] = pixels[i + 1];
      rgb[j + 2] = pixels[i + 2];
    }
    let text = '';
    for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(text) };
  });
  return { width, height, rgb: Buffer.from(data, 'base64') };
}

// Equal pixel for pixel; otherwise says how many differ and where the first is.
function assertSameFrame(actual, expected, what) {
  assert.equal(actual.width, expected.width, `${what}: width`);
  assert.equal(actual.height, expected.height, `${what}: height`);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < expected.rgb.length; i += 3) {
    if (actual.rgb[i] !== expected.rgb[i] || actual.rgb[i + 1] !== expected.rgb[i + 1] ||
        actual.rgb[i + 2] !== expected.rgb[i + 2]) {
      if (first < 0) first = i / 3;
      ++differing;
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at ` +
    `(${first % expected.width}, ${Math.floor(first / expected.width)})`);
}

before(async () => {
  for (const f of ['index.html', 'shell.js', 'touch.js', 'replay.js', 'sound-worklet.js', 'sw.js',
    'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
    'icon-180.png', 'game.js', 'game.wasm', 'game.data', 'game-nosimd.js', 'game-nosimd.wasm'])
    assert.ok(fs.existsSync(path.join(webDir, f)), `${f} in ${webDir}: run scripts/web.sh first`);
  assert.ok(fs.existsSync(runner), `${runner}: build the headless runner first`);
  // The test's own files (replays) are served from its folder, under test/.
  server = await serve(webDir, { 'test/': work });
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
    // Sound only after a gesture, as a browser on the desktop has it.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=document-user-activation-required'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

describe('the game in the browser', { timeout: 5 * kTimeout }, () => {
  test('loads, starts and ends without errors in the console', async () => {
    const { page, problems } = await openPage('virtual-clock=20&frames=60');
    await page.waitForFunction(() => window.sternhatz && sternhatz.ended, { timeout: kTimeout });
    const { status, log, boxes } = await page.evaluate(
      () => ({ status: sternhatz.exitStatus, log: sternhatz.log(), boxes: sternhatz.messageBoxes }));
    assert.deepEqual(problems, []);
    assert.deepEqual(boxes, []);
    assert.equal(status, 0);
    assert.match(log, /Spiel_Init: erfolgreich/);
    assert.match(log, /Device \[HAL \(TnL in Software\): Browser\] aktiviert!/);
    assert.match(log, /Spiel deinitialisiert/);
    console.log(`loaded in ${(await page.evaluate(() => sternhatz.loadedMs)).toFixed(0)} ms`);
    await page.close();
  });

  // The build with wasm SIMD, and the one a browser without it gets (the
  // page's no-simd option pretends it has none).
  for (const [option, build] of [['', 'game'], ['&no-simd', 'game-nosimd']]) {
    test(`on the virtual clock each frame of ${build}.js equals the headless runner's, pixel for pixel`,
      async () => {
      // Start, fire and move, a rocket, then the fight goes on by itself.
      const script = '1 TAB\n10 SPACE RIGHT\n60 SPACE UP\n90 RETURN\n95 SPACE LEFT DOWN\n160\n';
      const frames = [1, 30, 120, 250, 400];
      const expected = runnerFrames(script, frames);
      const query = 'virtual-clock=20&input=' + encodeURIComponent(script.replace(/\n/g, ';'));
      const { page, problems } = await openPage(`${query}&pause-at=${frames[0]}${option}`);
      await pausedAt(page, frames[0]);
      assert.equal(await page.evaluate(() => sternhatz.build), build);
      for (let i = 0; i < frames.length; ++i) {
        await pausedAt(page, frames[i]);
        assertSameFrame(await canvasFrame(page), expected[i], `frame ${frames[i]}`);
        await page.evaluate((next) => sternhatz.resume(next), frames[i + 1] ?? -1);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  test('on the real clock the first measurement reads 0 fps however late the game starts',
    async () => {
    // The page's clock starts with the page; a game that starts 2.5 s later
    // must still measure 0 fps at frame 25 and run frames 26 to 50 at the
    // speed factor 1, so its frame 30 is the virtual clock's.
    const [expected] = runnerFrames('', [30]);
    const { page, problems } = await openPage('pause-at=1');
    await pausedAt(page, 1);
    await sleep(2500);
    await page.evaluate(() => sternhatz.resume(30));
    await pausedAt(page, 30);
    assertSameFrame(await canvasFrame(page), expected, 'frame 30');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a tap between two frames counts as held for one frame: Escape and the right button quit',
    async () => {
    // Pressed and let go while the game stands after frame 5, as a tap shorter
    // than a frame comes and goes between two reads.
    for (const [what, tap] of [
      ['Escape', (page) => page.keyboard.press('Escape')],
      ['the right button', (page) => page.mouse.click(512, 384, { button: 'right' })],
    ]) {
      const { page, problems } = await openPage('virtual-clock=20&pause-at=5');
      await pausedAt(page, 5);
      await tap(page);
      await page.evaluate(() => sternhatz.resume(-1));
      await page.waitForFunction(() => sternhatz.ended, { timeout: kTimeout });
      const { status, frame } = await page.evaluate(
        () => ({ status: sternhatz.exitStatus, frame: sternhatz.frame }));
      assert.equal(status, 0, what);
      assert.equal(frame, 6, `${what}: the game ended in frame ${frame}`);
      assert.deepEqual(problems, [], what);
      await page.close();
    }
  });

  test('Tab, Space, the arrows and Return from the keyboard reach the game', async () => {
    // Keys pressed while the game stands after frame F are held from frame
    // F + 1 on; the runner's script says the same.
    const steps = [
      [1, ['Tab'], []],
      [3, [], ['Tab']],
      [20, ['Space', 'ArrowRight'], []],
      [40, ['ArrowUp'], ['ArrowRight']],
      [50, ['Enter'], ['ArrowUp', 'Space']],
      [52, ['ArrowLeft', 'ArrowDown'], ['Enter']],
      [70, [], ['ArrowLeft', 'ArrowDown']],
    ];
    const script = '2 TAB\n4\n21 SPACE RIGHT\n41 SPACE UP\n51 RETURN\n53 LEFT DOWN\n71\n';
    const last = 100;
    const [expected] = runnerFrames(script, [last]);
    const [untouched] = runnerFrames('', [last]);

    const { page, problems } = await openPage(`virtual-clock=20&pause-at=${steps[0][0]}`);
    for (let i = 0; i < steps.length; ++i) {
      const [frame, down, up] = steps[i];
      await pausedAt(page, frame);
      for (const key of up) await page.keyboard.up(key);
      for (const key of down) await page.keyboard.down(key);
      await page.evaluate((next) => sternhatz.resume(next), i + 1 < steps.length ? steps[i + 1][0] : last);
    }
    await pausedAt(page, last);
    const frame = await canvasFrame(page);
    assert.throws(() => assertSameFrame(frame, untouched, 'no keys'), 'the keys changed nothing');
    assertSameFrame(frame, expected, `frame ${last}`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a missing data file shows the message box, which OK closes', async () => {
    const { page } = await openPage('virtual-clock=20&without=sound0.wav');
    await page.waitForSelector('#box:not([hidden])', { timeout: kTimeout });
    const caption = await page.$eval('#box-caption', (e) => e.textContent);
    const text = await page.$eval('#box-text', (e) => e.textContent);
    assert.equal(caption, 'XXX');
    assert.match(text, /\S/);
    // The game waits for the box: OK on every box until the game is over.
    while (!(await page.evaluate(() => sternhatz.ended))) {
      if (await page.$('#box:not([hidden])')) await page.click('#box-ok');
      await new Promise((r) => setTimeout(r, 50));
    }
    const log = await page.evaluate(() => sternhatz.log());
    assert.match(log, /sound0\.wav|DSound|Sound/i);
    await page.close();
  });

  test('the protocol log downloads from the page', async () => {
    const { page, problems } = await openPage('virtual-clock=20&pause-at=10');
    await pausedAt(page, 10);
    const download = await page.evaluate(async () => {
      let saved = null;
      const original = URL.createObjectURL;
      URL.createObjectURL = (blob) => { saved = blob; return original.call(URL, blob); };
      const clicks = [];
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () { clicks.push(this.download); };
      document.getElementById('log').click();
      HTMLAnchorElement.prototype.click = click;
      URL.createObjectURL = original;
      return { name: clicks[0], text: saved ? await saved.text() : null };
    });
    assert.equal(download.name, 'Protokoll.txt');
    assert.match(download.text, /Spiel_Init: erfolgreich/);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

// ---- as a player meets the page: the real clock, real key events ------------------
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const state = (page) => page.evaluate(() => ({
  frame: sternhatz.frame, running: sternhatz.running, ended: sternhatz.ended,
  startScreen: sternhatz.startScreen, status: sternhatz.exitStatus, endLine: sternhatz.endLine,
  sound: sternhatz.sound.state(), soundLine: sternhatz.sound.line, boxes: sternhatz.messageBoxes,
}));
const framesPast = (page, frame) => page.waitForFunction(
  (f) => window.sternhatz && sternhatz.frame > f, { timeout: kTimeout }, frame);
const visible = (page, selector) => page.$eval(selector, (e) => !e.hidden &&
  getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0);

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

describe('a player in the browser', { timeout: 10 * kTimeout }, () => {
  test('the start screen holds the game until a key, which starts the sound', async () => {
    const { page, problems } = await openPage('');
    await page.waitForFunction(() => window.sternhatz && sternhatz.loadedMs > 0, { timeout: kTimeout });
    await sleep(500);
    let s = await state(page);
    assert.equal(s.startScreen, true);
    assert.equal(s.running, false);
    assert.equal(s.frame, 0);
    assert.equal(s.sound, 'none');
    await page.keyboard.press('KeyK');
    await framesPast(page, 30);
    s = await state(page);
    assert.equal(s.startScreen, false);
    assert.equal(s.sound, 'running');
    assert.equal(s.soundLine, '');
    // The key that left the start screen was not the game's: Escape there
    // would have quit it.
    assert.equal(s.ended, false);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a gamepad button starts the game with the pad found, and says sound needs a click',
    async () => {
      const { page, problems } = await openPage('', { gamepad: true });
      await sleep(4000);
      await framesPast(page, 10);
      const log = await page.evaluate(() => sternhatz.log());
      assert.match(log, /DI_Init: Joy ist aktiv/);
      const s = await state(page);
      console.log(`sound after a gamepad button: ${s.sound}`);
      if (s.sound === 'suspended') {
        assert.match(s.soundLine, /click or press a key/);
        assert.equal(await visible(page, '#sound'), true);
        await page.mouse.click(500, 300);
        await page.waitForFunction(() => sternhatz.sound.state() === 'running', { timeout: kTimeout });
        assert.equal((await state(page)).soundLine, '');
      } else {
        // A browser that counts the pad's button as a gesture plays at once.
        assert.equal(s.sound, 'running');
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

  test('a busy minute: sound follows the fire key, measured press to sound', async () => {
    const { page, problems } = await openPage('');
    await sleep(500);
    await page.keyboard.press('KeyK');
    await framesPast(page, 10);
    await page.keyboard.press('Tab');
    // Fly from side to side, a laser shot every 350 ms, now and then a rocket.
    // The last 10 s of sound are kept.
    const until = Date.now() + 60000;
    const moves = ['ArrowLeft', 'ArrowRight'];
    let recording = false;
    for (let i = 0; Date.now() < until; ++i) {
      if (!recording && Date.now() > until - 10000) {
        recording = true;
        await page.evaluate(() => sternhatz.sound.record(10));
      }
      if (i % 6 === 0) {
        await page.keyboard.up(moves[(i / 6 + 1) % 2]);
        await page.keyboard.down(moves[(i / 6) % 2]);
      }
      await page.keyboard.down(i % 40 === 39 ? 'Enter' : 'Space');
      await sleep(40);
      await page.keyboard.up(i % 40 === 39 ? 'Enter' : 'Space');
      await sleep(310);
    }
    const result = await page.evaluate(() => ({
      latencies: sternhatz.sound.latencies, parts: sternhatz.sound.parts,
      lateStarts: sternhatz.sound.lateStarts, queueLows: sternhatz.sound.queueLows,
      dropouts: sternhatz.sound.dropouts,
      underruns: sternhatz.sound.underruns, device: sternhatz.sound.outputLatencyMs,
      margin: sternhatz.sound.marginMs(), frames: sternhatz.frame, gaps: sternhatz.frameGaps,
      stalls: sternhatz.sound.stalls, ended: sternhatz.ended, boxes: sternhatz.messageBoxes,
    }));
    // Each shot heard alone (after 10 ms of silence) against the runner's laser:
    // laid over the queue, it must still come out whole and in its place.
    const played = await page.evaluate(() => sternhatz.sound.takeRecording());
    const laser = runnerLaser();
    let shots = 0;
    let whole = 0;
    for (let i = 0, silent = 0; i + laser.length <= played.length; ++i) {
      if (played[i] === 0) {
        ++silent;
        continue;
      }
      if (silent >= 441) {
        ++shots;
        if (laser.every((v, k) => Math.abs(played[i + k] - v) <= 1)) ++whole;
        i += laser.length;
      }
      silent = 0;
    }
    const ms = (v) => v.toFixed(1);
    const median = (key) => ms(percentile(result.parts.map((p) => p[key]), 0.5));
    const p50 = percentile(result.latencies, 0.5);
    const p95 = percentile(result.latencies, 0.95);
    const gap95 = percentile(result.gaps, 0.95);
    const queued50 = percentile(result.parts.map((p) => p.queued), 0.5);
    const low50 = percentile(result.queueLows, 0.5);
    // A page that sent no sound for longer than this (it stood still), or an
    // audio thread held up as long, outlasts any queue worth having: a
    // dropout then is the machine's.
    const kStall = 50;
    const pageDropouts = result.stalls.filter((s) => s < kStall).length;
    console.log(`press-to-sound over ${result.latencies.length} shots: p50 ${ms(p50)} ms, ` +
      `p95 ${ms(p95)} ms, max ${ms(Math.max(...result.latencies))} ms (the sound device adds ` +
      `${ms(result.device)} ms); medians from the press: key read ${median('read')} ms, mixed ` +
      `${median('mixed')} ms, then ${median('queued')} ms of sound in front of it; the queue ` +
      `kept for late frames: median low ${ms(low50)} ms, margin ${result.margin} ms; ` +
      `${result.lateStarts} sounds began late; dropouts ${result.dropouts} (in stalls of ` +
      `${result.stalls.map((x) => x.toFixed(0)).join(', ') || '-'} ms: no new sound, or the ` +
      `audio thread held up; the output ran dry ` +
      `${result.underruns} times in all); ${result.frames} frames, frame gap p50 ` +
      `${ms(percentile(result.gaps, 0.5))} ms, p95 ${ms(gap95)} ms; ` +
      `load ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores; of ${shots} sounds ` +
      `after silence in the last 10 s, ${whole} were the runner's laser to the sample`);
    assert.equal(result.ended, false);
    assert.deepEqual(result.boxes, []);
    assert.deepEqual(problems, []);
    await page.close();
    // How soon a sound follows its key, and whether the machine lets the
    // sound run dry, depend on the machine as much as on the page. The test
    // holds what the page decides, with room for a loaded machine (figures
    // from load 7-10 on 2 cores):
    // - a new sound is laid over the queue a little ahead of what plays (the
    //   base latency and 2 ms: 12.5 ms), not behind the queue (50 ms);
    // - the queue really holds the margin for late frames: its median low is
    //   about 50 ms (while the page miscounted what was played, it was 6-26 ms);
    // - the median shot is heard within 40 ms (29-31 ms; behind the queue or a
    //   frame later it would be 45 ms and more);
    // - when the browser kept its frames, the 95th percentile within 50 ms;
    // - at most two dropouts a minute in stalls shorter than 50 ms: the queue
    //   outlasts those, but a loaded machine still brings one now and then
    //   (0-1 a minute at load 6-10); a queue that is short or miscounted
    //   fails the checks above first.
    assert.ok(result.latencies.length >= 20, `only ${result.latencies.length} shots measured`);
    // Other sounds (a hit, a rocket) may join a shot, but many stand alone.
    assert.ok(whole >= 5, `${whole} of ${shots} sounds were the laser, whole`);
    assert.ok(queued50 <= 20, `${ms(queued50)} ms of sound queued in front of a new one`);
    assert.ok(low50 >= 30, `the queue's median low is ${ms(low50)} ms`);
    assert.ok(p50 <= 40, `press-to-sound p50 ${ms(p50)} ms`);
    if (gap95 <= 20) assert.ok(p95 <= 50, `press-to-sound p95 ${ms(p95)} ms with the frames kept`);
    assert.ok(pageDropouts <= 2, `${pageDropouts} dropouts in stalls shorter than ${kStall} ms`);
  });

  test('switching to another tab ends the game as losing the focus does, with a clear line',
    async () => {
      const { page, problems } = await openPage('');
      await sleep(500);
      await page.keyboard.press('KeyK');
      await framesPast(page, 10);
      await page.keyboard.press('Tab');
      await framesPast(page, 40);
      const other = await browser.newPage();
      await other.goto('about:blank');
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden, { timeout: kTimeout });
      // The game saw the focus go while the page was hidden and raised its box.
      await page.waitForFunction(() => sternhatz.messageBoxes.length > 0, { timeout: kTimeout });
      await page.bringToFront();
      await page.waitForFunction(() => !document.hidden, { timeout: kTimeout });
      assert.equal(await visible(page, '#box'), true);
      assert.deepEqual((await state(page)).boxes, ['XXX: DInput Fehler KB: GetDState()']);
      await page.click('#box-ok');
      await page.waitForFunction(() => sternhatz.ended, { timeout: kTimeout });
      assert.equal(await visible(page, '#ended'), true);
      assert.match((await state(page)).endLine, /page was hidden/);
      await page.click('#again');
      await page.waitForFunction(() => window.sternhatz && sternhatz.startScreen && !sternhatz.ended,
        { timeout: kTimeout });
      assert.deepEqual(problems, []);
      await other.close();
      await page.close();
    });

  test('a game that fails at its start leaves its line, which stays', async () => {
    const { page } = await openPage('without=Bild1.bmp');
    await page.waitForFunction(() => sternhatz.ended, { timeout: kTimeout });
    await sleep(500);  // Emscripten's start-up clears its status line after a moment
    const s = await state(page);
    assert.equal(s.status, 1);
    assert.match(s.endLine, /exit status 1.*Protokoll\.txt/);
    assert.equal(await visible(page, '#ended'), true);
    assert.equal(await visible(page, '#again'), true);
    await page.close();
  });

  test('small windows scale smoothly, large ones crisply, and the log button stays off the game',
    async () => {
      const cases = [
        [800, 600, 'smooth'], [1366, 657, 'smooth'], [1024, 768, 'smooth'], [1280, 800, 'crisp'],
        [1024, 820, 'crisp'], [2048, 1536, 'crisp'],
      ];
      const { page, problems } = await openPage('virtual-clock=20&pause-at=5');
      await pausedAt(page, 5);
      for (const [width, height, scaling] of cases) {
        await page.setViewport({ width, height });
        await page.waitForFunction((w) => innerWidth === w, {}, width);
        // The page lays itself out on its resize event, which may come later
        // than the new size (or not at all for the size it already has): lay it
        // out now.
        await page.evaluate(() => window.dispatchEvent(new Event('resize')));
        const got = await page.evaluate(() => {
          const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
          return { scaling: sternhatz.scaling, screen: box('screen'), log: box('log'),
            rendering: getComputedStyle(document.getElementById('screen')).imageRendering };
        });
        const what = `${width}x${height}`;
        assert.equal(got.scaling, scaling, what);
        assert.equal(got.rendering, scaling === 'crisp' ? 'pixelated' : 'auto', what);
        const { screen, log } = got;
        assert.ok(Math.abs(screen.width / screen.height - 4 / 3) < 0.01, `${what}: 4:3`);
        assert.ok(screen.left >= 0 && screen.top >= 0 && screen.right <= width &&
          screen.bottom <= height, `${what}: the game inside the page`);
        const overlap = log.left < screen.right && log.right > screen.left &&
          log.top < screen.bottom && log.bottom > screen.top;
        assert.equal(overlap, false, `${what}: the log button covers the game`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

  test('once loaded, the game starts and plays with the network gone', async () => {
    const own = await serve(webDir);
    const at = `http://127.0.0.1:${own.address().port}`;
    const { page } = await openPage('', { at });
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
      caches.keys().then((k) => k.length > 0), { timeout: kTimeout });
    // Every file is kept before the worker counts as ready.
    await page.evaluate(async () => {
      const cache = await caches.open('sternhatz-2d');
      for (const f of ['game.wasm', 'game.data', 'game.js', 'sound-worklet.js']) {
        if (!(await cache.match(f))) throw new Error(f + ' not kept');
      }
    });
    own.closeAllConnections();
    await new Promise((r) => own.close(r));
    const problems = [];
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.reload();
    await page.waitForFunction(() => window.sternhatz && sternhatz.startScreen, { timeout: kTimeout });
    await page.keyboard.press('KeyK');
    await framesPast(page, 10);
    await page.keyboard.press('Tab');
    await page.keyboard.down('Space');
    await framesPast(page, 60);
    await page.keyboard.up('Space');
    const s = await state(page);
    assert.equal(s.ended, false);
    assert.equal(s.sound, 'running');
    assert.deepEqual(s.boxes, []);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

// ---- on phones and tablets: the layout, the touch controls, the page from a file ----
const kLabels = ['move', 'fire', 'rocket', 'start level 1', 'quit'];
const phone = (width, height, touch = true) => ({ width, height, isMobile: touch, hasTouch: touch,
  deviceScaleFactor: touch ? 2 : 1 });

// The frame, the page's buttons and the controls as the page lays them out,
// and whether the document scrolls.
const pageLayout = (page) => page.evaluate((labels) => {
  const box = (e) => e.getBoundingClientRect().toJSON();
  const controls = {};
  for (const label of labels) {
    const all = document.querySelectorAll(`[aria-label="${label}"]`);
    const e = all[0];
    controls[label] = all.length === 1 && !e.hidden && getComputedStyle(e).display !== 'none'
      ? box(e) : null;
  }
  window.scrollTo(100, 100);
  const doc = document.scrollingElement;
  return { view: { width: visualViewport.width, height: visualViewport.height },
    scroll: { width: doc.scrollWidth, height: doc.scrollHeight, x: scrollX, y: scrollY },
    frame: box(document.getElementById('screen')), tools: box(document.getElementById('tools')),
    controls, room: sternhatz.controlsRoom };
}, kLabels);
const overlap = (a, b) => a.left < b.right - 0.5 && a.right > b.left + 0.5 &&
  a.top < b.bottom - 0.5 && a.bottom > b.top + 0.5;
const middle = (b) => [b.left + b.width / 2, b.top + b.height / 2];

describe('on phones and tablets', { timeout: 10 * kTimeout }, () => {
  test('the frame fits with its shape, nothing scrolls, the controls only with touch, ' +
    'in the bars where they fit and never on the panel or the frame-rate line', async () => {
    // [width, height, touch, where the controls go, the safe area's insets]
    const notch = { left: 44, top: 0, right: 0, bottom: 21 };
    const cases = [
      [390, 844, true, 'below'], [844, 390, true, 'side'], [1024, 1366, true, 'below'],
      [1920, 1080, true, 'side'], [320, 480, true, 'below'], [1024, 768, true, 'over'],
      [480, 320, true, 'over'], [1920, 1080, false, 'none'], [390, 844, false, 'none'],
      [844, 390, true, 'side', notch], [390, 844, true, 'below', { ...notch, left: 0, top: 47 }],
    ];
    for (const [width, height, touch, room, insets] of cases) {
      const name = `${width}x${height}${touch ? ' touch' : ''}${insets ? ' notched' : ''}`;
      const { page, problems } = await openPage('', { viewport: phone(width, height, touch),
        insets });
      const { left = 0, top = 0, right = 0, bottom = 0 } = insets || {};
      const safe = { left, top, right: width - right, bottom: height - bottom };
      const inside = (b) => b.left >= safe.left && b.top >= safe.top && b.right <= safe.right &&
        b.bottom <= safe.bottom;
      await page.waitForFunction(() => window.sternhatz && sternhatz.loadedMs > 0,
        { timeout: kTimeout });
      if (process.env.SCREENSHOTS) {
        await page.screenshot({ path: path.join(process.env.SCREENSHOTS, `${name}.png`) });
      }
      const check = async (what) => {
        const got = await pageLayout(page);
        const { view, frame, tools, controls } = got;
        assert.deepEqual(view, { width, height }, `${what}: the visible page`);
        assert.ok(Math.abs(frame.width / frame.height - 4 / 3) < 0.01, `${what}: 4:3`);
        assert.ok(inside(frame), `${what}: the frame inside the page's safe area`);
        assert.ok(inside(tools), `${what}: the page's buttons inside the safe area`);
        assert.equal(overlap(tools, frame), false, `${what}: the page's buttons on the frame`);
        assert.ok(frame.width >= safe.right - safe.left - tools.width - 16 ||
          frame.height >= safe.bottom - safe.top - tools.height - 12, `${what}: as large as fits`);
        assert.deepEqual(got.scroll, { width, height, x: 0, y: 0 }, `${what}: nothing scrolls`);
        assert.equal(got.room, room, what);
        if (!touch) {
          assert.deepEqual(Object.values(controls).filter((c) => c), [], `${what}: no controls`);
          return;
        }
        // The game's panel (its rows 718 to 767) and the frame-rate line (at
        // most columns 0 to 119, rows 0 to 23), where the frame is shown.
        const sx = frame.width / 1024;
        const sy = frame.height / 768;
        const free = [
          ['the panel', { left: frame.left, right: frame.right, top: frame.top + 718 * sy,
            bottom: frame.bottom }],
          ['the frame-rate line', { left: frame.left, right: frame.left + 120 * sx, top: frame.top,
            bottom: frame.top + 24 * sy }],
          ['the page\'s buttons', tools],
        ];
        const placed = [];
        for (const label of kLabels) {
          const c = controls[label];
          assert.ok(c, `${what}: one control "${label}"`);
          assert.ok(c.width >= 44 && c.height >= 44, `${what}: "${label}" at least 44 px`);
          assert.ok(inside(c), `${what}: "${label}" inside the safe area`);
          for (const [thing, box] of free) {
            assert.equal(overlap(c, box), false, `${what}: "${label}" covers ${thing}`);
          }
          if (room !== 'over') {
            assert.equal(overlap(c, frame), false, `${what}: "${label}" on the frame`);
          }
          for (const [other, box] of placed) {
            assert.equal(overlap(c, box), false, `${what}: "${label}" covers "${other}"`);
          }
          placed.push([label, c]);
        }
        // Portrait: the frame at the top, the controls below it.
        if (room === 'below') assert.equal(frame.top, top, `${what}: the frame at the top`);
      };
      // The page's button row holds three buttons: the replays' two and the log's.
      assert.equal(await page.$$eval('#tools button:not([hidden])', (b) => b.length), 3, name);
      await check(name);
      assert.deepEqual(problems, []);
      await page.close();
    }
  });

  test('touches press the keyboard\'s keys: the game plays as with the keys, frame for frame',
    async () => {
      // Touches while the game stands after frame F hold from frame F + 1 on,
      // as keys do; a tap between two frames counts for the next one.
      const script = '2 TAB\n3\n21 SPACE RIGHT\n41 SPACE RIGHT UP\n51 RIGHT UP RETURN\n52 RIGHT UP\n' +
        '61 LEFT DOWN\n71\n';
      const last = 100;
      const [expected] = runnerFrames(script, [last]);
      const { page, problems } = await openPage('virtual-clock=20&pause-at=1',
        { viewport: phone(844, 390) });
      const { controls } = await pageLayout(page);
      const pad = controls.move;
      const [px, py] = middle(pad);
      const r = pad.width / 2;
      // Fingers of their own: puppeteer's touchscreen follows each of them.
      const finger = {};
      const down = (name, [x, y]) => page.touchscreen.touchStart(x, y).then((f) => { finger[name] = f; });
      // [frame, the touches, the keys the next frame reads after them]
      const steps = [
        [1, async () => page.touchscreen.tap(...middle(controls['start level 1'])), 'Tab'],
        [20, async () => {
          await down('pad', [px + 0.6 * r, py]);
          await down('fire', middle(controls.fire));
        }, 'ArrowRight Space'],
        [40, () => finger.pad.move(px + 0.5 * r, py - 0.5 * r), 'ArrowRight ArrowUp Space'],
        // The fire finger lets go, a third one taps the rocket.
        [50, async () => {
          await finger.fire.end();
          await down('rocket', middle(controls.rocket));
          await finger.rocket.end();
        }, 'ArrowRight ArrowUp Enter'],
        [60, () => finger.pad.move(px - 0.5 * r, py + 0.5 * r), 'ArrowDown ArrowLeft'],
        [70, () => finger.pad.end(), ''],
      ];
      for (let i = 0; i < steps.length; ++i) {
        await pausedAt(page, steps[i][0]);
        await steps[i][1]();
        // The browser hands touches to the page in its own time: the game
        // goes on once they have arrived.
        await page.waitForFunction((keys) => sternhatz.keysDown().sort().join(' ') === keys,
          { timeout: 5000 }, steps[i][2]).catch(async (e) => {
          throw new Error(`after the touches at frame ${steps[i][0]}: ` +
            `${(await page.evaluate(() => sternhatz.keysDown())).sort().join(' ')}: ${e}`);
        });
        await page.evaluate((next) => sternhatz.resume(next), steps[i + 1]?.[0] ?? last);
      }
      await pausedAt(page, last);
      assertSameFrame(await canvasFrame(page), expected, `frame ${last}`);
      assert.deepEqual(await page.evaluate(() => sternhatz.keysDown()), []);
      assert.deepEqual(problems, []);
      await page.close();
    });

  test('by touch alone: start, level 1, move and fire at once, quit after a question, play again',
    async () => {
      const { page, problems } = await openPage('', { viewport: phone(844, 390) });
      await page.evaluate(() => {
        window.fullscreenAsked = 0;
        document.documentElement.requestFullscreen = () => {
          ++window.fullscreenAsked;
          return Promise.reject(new Error('not in this test'));
        };
      });
      await page.waitForFunction(() => window.sternhatz && sternhatz.loadedMs > 0,
        { timeout: kTimeout });
      const { controls } = await pageLayout(page);
      await page.touchscreen.tap(422, 195);
      await framesPast(page, 10);
      let s = await state(page);
      assert.equal(s.startScreen, false);
      assert.equal(s.sound, 'running', 'a touch starts the sound');
      assert.equal(await page.evaluate(() => window.fullscreenAsked), 1, 'full screen asked for');
      await page.touchscreen.tap(...middle(controls['start level 1']));
      await page.waitForFunction(() => /Level geladen/.test(sternhatz.log()), { timeout: kTimeout });
      // A touch on the picture is no mouse button: the game reads the keys alone.
      await page.evaluate(() => {
        window.mouseDowns = 0;
        window.addEventListener('mousedown', () => ++window.mouseDowns, true);
      });
      await page.touchscreen.tap(422, 150);
      await page.touchscreen.tap(422, 150);  // a double tap, which does not zoom
      // Two seconds up and to the right with the fire button held, then right.
      const [px, py] = middle(controls.move);
      const r = controls.move.width / 2;
      const fire = middle(controls.fire);
      const pad = await page.touchscreen.touchStart(px + 0.5 * r, py - 0.5 * r);
      const firing = await page.touchscreen.touchStart(...fire);
      const together = [];
      for (let i = 0; i < 20; ++i) {
        await sleep(100);
        if (i === 10) await pad.move(px + 0.7 * r, py);
        together.push((await page.evaluate(() => sternhatz.keysDown())).sort().join(' '));
      }
      await pad.end();
      await firing.end();
      const read = await page.evaluate(() => Object.fromEntries(
        ['Tab', 'ArrowUp', 'ArrowRight', 'Space'].map((k) => [k, sternhatz.keyFrames(k)])));
      console.log(`by touch, frames that read each key: ${JSON.stringify(read)}`);
      assert.ok(together.includes('ArrowRight ArrowUp Space'), together.join(', '));
      assert.ok(together.includes('ArrowRight Space'), together.join(', '));
      assert.ok(read.Tab >= 1 && read.ArrowUp >= 20 && read.ArrowRight >= 40 && read.Space >= 40,
        JSON.stringify(read));
      assert.deepEqual(await page.evaluate(() => sternhatz.keysDown()), []);
      assert.equal(await page.evaluate(() => window.mouseDowns), 0, 'mouse events from touches');
      assert.equal(await page.evaluate(() => visualViewport.scale), 1, 'zoomed');
      // Quit asks first; "Play on" goes on, "End it" ends the game.
      await page.touchscreen.tap(...middle(controls.quit));
      assert.equal(await visible(page, '#quit-box'), true);
      await page.touchscreen.tap(...middle(await page.$eval('#quit-no',
        (e) => e.getBoundingClientRect().toJSON())));
      assert.equal(await visible(page, '#quit-box'), false);
      const frame = (await state(page)).frame;
      await framesPast(page, frame + 10);
      assert.equal((await state(page)).ended, false);
      await page.touchscreen.tap(...middle(controls.quit));
      await page.touchscreen.tap(...middle(await page.$eval('#quit-yes',
        (e) => e.getBoundingClientRect().toJSON())));
      await page.waitForFunction(() => sternhatz.ended, { timeout: kTimeout });
      s = await state(page);
      assert.equal(s.status, 0);
      assert.deepEqual(Object.values((await pageLayout(page)).controls).filter((c) => c), [],
        'the controls go with the game');
      await page.touchscreen.tap(...middle(await page.$eval('#again',
        (e) => e.getBoundingClientRect().toJSON())));
      await page.waitForFunction(() => window.sternhatz && sternhatz.startScreen && !sternhatz.ended,
        { timeout: kTimeout });
      assert.deepEqual(problems, []);
      await page.close();
    });

  test('opened from a file, the page says at once that it needs a web server', async () => {
    const page = await browser.newPage();
    const started = Date.now();
    await page.goto('file://' + path.join(webDir, 'index.html'));
    await page.waitForSelector('#fromdisk:not([hidden])', { timeout: 1000 });
    assert.ok(Date.now() - started < 1000 + 500, `${Date.now() - started} ms`);
    const text = await page.$eval('#fromdisk', (e) => e.textContent);
    assert.match(text, /needs a web server/);
    // The same command as the zip's README.txt and LIESMICH.txt give.
    const command = 'python3 -m http.server 8000 --bind 127.0.0.1';
    assert.ok(text.includes(command), text);
    for (const readme of ['README.txt', 'LIESMICH.txt']) {
      assert.ok(fs.readFileSync(path.join(root, 'web', readme), 'utf8').includes(command), readme);
    }
    assert.equal(await visible(page, '#status'), false, 'no "Loading..."');
    assert.equal(await visible(page, '#sound'), false, 'no sound line');
    await page.close();
  });

  test('installable: the manifest names PNG icons of 192 and 512 px, one maskable', () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
    assert.equal(manifest.orientation, 'landscape');
    const size = (file) => {
      const b = fs.readFileSync(path.join(webDir, file));
      assert.equal(b.toString('latin1', 1, 4), 'PNG', file);
      return `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}`;
    };
    const png = manifest.icons.filter((i) => i.type === 'image/png');
    for (const icon of png) assert.equal(size(icon.src), icon.sizes, icon.src);
    assert.deepEqual(png.map((i) => `${i.sizes} ${i.purpose}`).sort(),
      ['192x192 any', '512x512 any', '512x512 maskable']);
    const html = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
    const apple = /<link rel="apple-touch-icon" href="([^"]+)">/.exec(html);
    assert.ok(apple, 'an apple-touch-icon');
    assert.equal(size(apple[1]), '180x180');
  });
});

// ---- replays: recorded on the page, played on the page, and the runner's view of both ----
// Runs the runner; answers its exit status and standard error.
function runnerRun(args) {
  try {
    execFileSync(runner, ['--dir', dataDir, ...args], { stdio: ['ignore', 'ignore', 'pipe'], cwd: work });
    return { status: 0, stderr: '' };
  } catch (e) {
    return { status: e.status, stderr: String(e.stderr) };
  }
}

const ended = (page) => page.waitForFunction(() => window.sternhatz && sternhatz.ended,
  { timeout: kTimeout });

describe('replays on the page', { timeout: 10 * kTimeout }, () => {
  const script = '1 TAB\n2\n10 SPACE LEFT\n90 SPACE RIGHT RETURN\n100 SPACE\n';
  let recorded;  // the runner's recording of a 200-frame game
  before(() => {
    fs.writeFileSync(path.join(work, 'rec-input.txt'), script);
    recorded = path.join(work, 'runner.replay');
    const r = runnerRun(['--frames', '200', '--input', path.join(work, 'rec-input.txt'),
      '--record', recorded, '--screenshot', `120:${path.join(work, 'replay-120.bmp')}`]);
    assert.equal(r.status, 0, r.stderr);
  });

  test('a replay chosen on the page plays to its end in step, paused and stepped on the way',
    async () => {
      const { page, problems } = await openPage('virtual-clock=20&pause-at=5');
      await pausedAt(page, 5);
      // Choosing the file hands it to a fresh page, which plays it.
      const navigated = page.waitForNavigation();
      const chooser = await page.$('#replay-file');
      await chooser.uploadFile(recorded);
      await navigated;
      await page.waitForFunction(() => window.sternhatzReplay && sternhatzReplay.playing &&
        window.sternhatz && sternhatz.paused && sternhatz.frame === 5, { timeout: kTimeout });
      assert.equal(await visible(page, '#replay-bar'), true);
      assert.equal(await visible(page, '#replay-save'), false);
      // Step plays one frame; Pause (then "Go on") goes on until the next pause.
      await page.click('#replay-step');
      await pausedAt(page, 6);
      await page.evaluate(() => sternhatz.resume(120));
      await pausedAt(page, 120);
      assertSameFrame(await canvasFrame(page), readBmp(path.join(work, 'replay-120.bmp')),
        'frame 120 of the replay');
      await page.click('#replay-pause');
      await ended(page);
      const s = await state(page);
      assert.equal(s.status, 0);
      assert.match(s.endLine, /runner\.replay played to its end, in step with its recording/);
      assert.deepEqual(problems, []);
      await page.close();
    });

  test('a game played on the page, saved, plays in the runner with status 0', async () => {
    const input = encodeURIComponent(script.trim().split('\n').join(';'));
    const { page, problems } = await openPage(`virtual-clock=20&frames=150&input=${input}`);
    await ended(page);
    const saved = await page.evaluate(async () => {
      const original = HTMLAnchorElement.prototype.click;
      const names = [];
      HTMLAnchorElement.prototype.click = function () { names.push(this.download); };
      document.getElementById('replay-save').click();
      HTMLAnchorElement.prototype.click = original;
      return { name: names[0], text: sternhatzReplay.recording(), status: sternhatz.exitStatus };
    });
    assert.equal(saved.status, 0);
    assert.match(saved.name, /^sternhatz-\d{4}-\d\d-\d\d-\d{6}\.replay$/);
    assert.match(saved.text, /\nend 150\n$/);
    const file = path.join(work, 'page.replay');
    fs.writeFileSync(file, saved.text);
    const r = runnerRun(['--replay', file]);
    assert.equal(r.status, 0, r.stderr);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the golden replay, a whole game of the runner\'s, plays on the page in step', async () => {
    fs.copyFileSync(path.join(root, 'tests/replay/golden.replay'), path.join(work, 'golden.replay'));
    const { page, problems } = await openPage('virtual-clock=20&replay=test/golden.replay');
    await page.waitForFunction(() => window.sternhatz && sternhatz.ended, { timeout: 5 * kTimeout });
    const s = await state(page);
    assert.equal(s.status, 0);
    assert.equal(s.frame, 17011);
    assert.match(s.endLine, /golden\.replay played to its end, in step with its recording/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a damaged replay shows the message the runner gives for it', async () => {
    const text = fs.readFileSync(recorded, 'utf8');
    const at = text.indexOf(' rand=', text.indexOf('check 100 ')) + 6;
    const damaged = text.slice(0, at) + (text[at] === '0' ? '1' : '0') + text.slice(at + 1);
    fs.writeFileSync(path.join(work, 'damaged.replay'), damaged);
    const r = runnerRun(['--replay', path.join(work, 'damaged.replay')]);
    assert.equal(r.status, 4);
    const desync = r.stderr.split('\n').find((l) => l.startsWith('desync at frame 100: '));
    assert.ok(desync, r.stderr);
    const { page, problems } = await openPage('virtual-clock=20&replay=test/damaged.replay');
    await ended(page);
    const s = await state(page);
    assert.ok(s.endLine.includes(desync), `${s.endLine} lacks ${desync}`);
    assert.equal(await page.$eval('#replay-line', (e, d) => e.textContent.includes(d), desync), true);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
