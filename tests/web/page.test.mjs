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
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
    const file = path.join(dir, name || 'index.html');
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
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

// ---- the page -------------------------------------------------------------------------
let server;
let browser;
let base;

async function openPage(query) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
  await page.goto(`${base}/index.html?${query}`);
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
  for (const f of ['index.html', 'shell.js', 'game.js', 'game.wasm', 'game.data'])
    assert.ok(fs.existsSync(path.join(webDir, f)), `${f} in ${webDir}: run scripts/web.sh first`);
  assert.ok(fs.existsSync(runner), `${runner}: build the headless runner first`);
  server = await serve(webDir);
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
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
    await page.close();
  });

  test('on the virtual clock each frame equals the headless runner\'s, pixel for pixel', async () => {
    // Start, fire and move, a rocket, then the fight goes on by itself.
    const script = '1 TAB\n10 SPACE RIGHT\n60 SPACE UP\n90 RETURN\n95 SPACE LEFT DOWN\n160\n';
    const frames = [1, 30, 120, 250, 400];
    const expected = runnerFrames(script, frames);
    const query = 'virtual-clock=20&input=' + encodeURIComponent(script.replace(/\n/g, ';'));
    const { page, problems } = await openPage(`${query}&pause-at=${frames[0]}`);
    for (let i = 0; i < frames.length; ++i) {
      await pausedAt(page, frames[i]);
      assertSameFrame(await canvasFrame(page), expected[i], `frame ${frames[i]}`);
      await page.evaluate((next) => sternhatz.resume(next), frames[i + 1] ?? -1);
    }
    assert.deepEqual(problems, []);
    await page.close();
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
