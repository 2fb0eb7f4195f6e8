// The page's frame times on a weaker device: Chromium's CPU throttling as a
// stand-in for a mid-range phone. `node phone-frames.mjs` plays level 1 by
// touch at 844 x 390 for each rate (moving and firing), and prints each
// frame's work (the game's frame, ms) and the time from one frame's start
// to the next. Environment: WEB_DIR (default build-web), CHROMIUM, RATES
// (default 1,4,6), PLAY_SECONDS (default 20), QUERY (page options, e.g.
// "no-simd").
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(process.env.WEB_DIR || path.join(root, 'build-web'));
const rates = (process.env.RATES || '1,4,6').split(',').map(Number);
const seconds = Number(process.env.PLAY_SECONDS || 20);
const server = await serve(webDir);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sternhatz-phone-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, userDataDir: profile,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const at = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))] ?? NaN;
};
const middle = (b) => [b.left + b.width / 2, b.top + b.height / 2];
try {
  for (const rate of rates) {
    const page = await browser.newPage();
    await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true,
      deviceScaleFactor: 2 });
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    const query = process.env.QUERY ? '?' + process.env.QUERY : '';
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html${query}`);
    await page.waitForFunction(() => window.sternhatz && sternhatz.loadedMs > 0, { timeout: 120000 });
    const box = (label) => page.$eval(`[aria-label="${label}"]`,
      (e) => e.getBoundingClientRect().toJSON());
    await page.touchscreen.tap(422, 195);
    await page.waitForFunction(() => sternhatz.frame > 10, { timeout: 120000 });
    await page.touchscreen.tap(...middle(await box('start level 1')));
    const pad = await box('move');
    const [px, py] = middle(pad);
    const fire = await page.touchscreen.touchStart(...middle(await box('fire')));
    const move = await page.touchscreen.touchStart(px + pad.width * 0.3, py);
    const from = await page.evaluate(() => sternhatz.frameTimes.length);
    for (let t = 0; t < seconds; ++t) {
      await sleep(1000);
      await move.move(px + pad.width * 0.3 * (t % 4 < 2 ? 1 : -1), py);
    }
    await move.end();
    await fire.end();
    const { work, gaps, build } = await page.evaluate((n) => ({
      work: sternhatz.frameTimes.slice(n), gaps: sternhatz.frameGaps.slice(n), build: sternhatz.build,
    }), from);
    const ms = (v) => v.toFixed(1);
    const late = gaps.filter((g) => g > 1000 / 60 * 1.5).length;
    console.log(`CPU ${rate}x slower, ${build}.js: ${work.length} frames in ${seconds} s ` +
      `(${ms(work.length / seconds)} a second); work p50 ${ms(at(work, 0.5))} ms, p95 ` +
      `${ms(at(work, 0.95))}, max ${ms(Math.max(...work))}; frame to frame p50 ${ms(at(gaps, 0.5))} ms, ` +
      `p95 ${ms(at(gaps, 0.95))}; ${late} frames (${ms(100 * late / Math.max(1, gaps.length))}%) ` +
      'more than 25 ms after the one before');
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
