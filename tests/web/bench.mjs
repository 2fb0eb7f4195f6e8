// The render benchmark of bench/ in headless Chromium: build it with
// `scripts/web.sh --bench`, then `node bench.mjs` prints what bench.html
// printed. Environment: WEB_DIR (default build-web), CHROMIUM, BENCH_QUERY
// (the page's options, e.g. "spans=sse2&filter=Heaviest&iterations=200&hold").
// It prints the main thread's processor time of the run: the difference of
// two held runs that differ only in iterations is the processor time of the
// extra iterations.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(process.env.WEB_DIR || path.join(root, 'build-web'));
const server = await serve(webDir);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sternhatz-bench-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, userDataDir: profile,
  protocolTimeout: 900000,  // the page is busy for minutes while it measures
  // Everything compiled by the optimizing compiler before the run: the
  // figures are the steady state's, not those of baseline code or of
  // compiling on first call.
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--js-flags=--no-liftoff --no-wasm-lazy-compilation', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage();
  // The page's main thread's processor time: on a busy machine a closer
  // measure than the time that passed (compare with the native benchmark's
  // CPU column). With the page's hold option it is counted from the start of
  // the run, after loading and compiling.
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const threadTime = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'ThreadTime').value;
  const query = process.env.BENCH_QUERY || '';
  await page.goto(`http://127.0.0.1:${server.address().port}/bench.html?${query}`);
  await page.waitForFunction(() => window.benchReady, { timeout: 600000, polling: 100 });
  const held = new URLSearchParams(query).has('hold');
  const before = await threadTime();
  if (held) await page.evaluate(() => window.benchGo());
  await page.waitForFunction(() => window.benchDone, { timeout: 600000, polling: 500 });
  console.log(await page.$eval('#out', (e) => e.textContent));
  if (held) console.log(`main thread CPU ${((await threadTime() - before) * 1000).toFixed(1)} ms`);
  console.log(await browser.version());
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
