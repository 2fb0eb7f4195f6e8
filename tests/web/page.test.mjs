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
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(process.env.WEB_DIR || path.join(root, 'build-web'));
const runner = path.resolve(process.env.RUNNER || path.join(root, 'build/bin/sternhatz-headless'));
const dataDir = path.resolve(process.env.DATA_DIR || path.join(root, 'build/bin'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kTimeout = 60000;

// ---- a static server for the page, on loopback ----------------------------------
const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};
// Files of the test itself (replays) come from the test's own folder, under test/.
function serve(dir) {
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
    let from = dir;
    if (name.startsWith('test/')) {
      from = work;
      name = name.slice(5);
    }
    const file = path.join(from, name || 'index.html');
    if (!file.startsWith(from + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  // The offline test takes the network away by closing every connection.
  server.keepAliveTimeout = 1000;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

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

async function openPage(query, { viewport = { width: 1024, height: 768 }, gamepad = false,
  at = base } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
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
  for (const f of ['index.html', 'shell.js', 'replay.js', 'sound-worklet.js', 'sw.js', 'manifest.webmanifest',
    'icon.svg', 'game.js', 'game.wasm', 'game.data', 'game-nosimd.js', 'game-nosimd.wasm'])
    assert.ok(fs.existsSync(path.join(webDir, f)), `${f} in ${webDir}: run scripts/web.sh first`);
  assert.ok(fs.existsSync(runner), `${runner}: build the headless runner first`);
  server = await serve(webDir);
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

describe('replays on the page', { timeout: 5 * kTimeout }, () => {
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
