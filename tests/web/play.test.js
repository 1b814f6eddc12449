// Plays the web build in headless chromium as a phone would: load the page, draw level 1's
// solution with touch events, see the level-complete panel, reload and find the progress kept,
// with no error on the console. Prints the load and frame-time figures.
//   node play.test.js [build/web folder]
// CHROMIUM overrides /usr/bin/chromium; WEB_TEST_ARGS adds chromium flags (space-separated), e.g.
// "--disable-frame-rate-limit --disable-gpu-vsync" to measure frames without the display's pace.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const root = path.resolve(process.argv[2] || path.join(__dirname, '..', '..', 'build', 'web'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const viewport = { width: 405, height: 720, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

function fail(message) {
  console.error('web test: FAILED: ' + message);
  process.exitCode = 1;
  throw new Error(message);
}
function check(ok, message) { if (!ok) fail(message); }
const sleep = ms => new Promise(r => setTimeout(r, ms));

// A static server for the page's folder on a free port of 127.0.0.1.
function serve() {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(root, rel);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404); res.end(); return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const report = page => page.evaluate(() => Module.report());

async function waitForGame(page, what, predicate, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const ready = await page.evaluate(() => typeof Module !== 'undefined' && Module.firstFrameAt !== undefined);
    if (ready) {
      const rep = await report(page);
      if (predicate(rep)) return rep;
      if (Date.now() > end) fail(what + ' did not happen; the game is ' + rep.gameState + '/' + rep.inGameState);
    } else if (Date.now() > end) {
      fail(what + ': the page drew no frame');
    }
    await sleep(100);
  }
}

// The report's screen points (pixels, y up) as page points on the canvas.
async function toPage(page, rep, line) {
  const rect = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return line.map(([x, y]) => ({
    x: rect.left + x / rep.screen.width * rect.width,
    y: rect.top + (1 - y / rep.screen.height) * rect.height,
  }));
}

// One finger along the points at about a finger's pace, a touch event every few milliseconds.
async function drawStroke(cdp, points) {
  const touch = p => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: touch(points[0]) });
  for (let i = 1; i < points.length; ++i) {
    const a = points[i - 1], b = points[i];
    const steps = Math.max(1, Math.ceil(Math.hypot(b.x - a.x, b.y - a.y) / 8));
    for (let s = 1; s <= steps; ++s) {
      const p = { x: a.x + (b.x - a.x) * s / steps, y: a.y + (b.y - a.y) * s / steps };
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: touch(p) });
      await sleep(16);
    }
  }
  await sleep(50);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Share of the screenshot's pixels in the box (fractions of the page) that are near this colour.
async function shareNear(page, png, box, rgb, tolerance) {
  return page.evaluate(async (b64, box, rgb, tol) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const x0 = Math.floor(box[0] * img.width), y0 = Math.floor(box[1] * img.height);
    const w = Math.floor((box[2] - box[0]) * img.width), h = Math.floor((box[3] - box[1]) * img.height);
    const d = g.getImageData(x0, y0, w, h).data;
    let near = 0;
    for (let i = 0; i < d.length; i += 4)
      if (Math.abs(d[i] - rgb[0]) <= tol && Math.abs(d[i + 1] - rgb[1]) <= tol && Math.abs(d[i + 2] - rgb[2]) <= tol) ++near;
    return near / (d.length / 4);
  }, png, box, rgb, tolerance);
}

async function main() {
  check(fs.existsSync(path.join(root, 'index.html')), 'no page in ' + root + ' (run make web)');
  const server = await serve();
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rollcup-web-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--window-size=405,720'].concat((process.env.WEB_TEST_ARGS || '').split(' ').filter(Boolean)),
  });
  const errors = [];
  try {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', e => errors.push(String(e)));
    page.on('requestfailed', r => errors.push('request failed: ' + r.url()));
    const cdp = await page.createCDPSession();

    // First load: a fresh profile starts at level 1, drawing.
    const t0 = Date.now();
    await page.goto(url);
    let rep = await waitForGame(page, 'level 1 waiting for a stroke', r => r.inGameState === 'InGameDrawing', 60000);
    const firstFrameMs = await page.evaluate(() => Module.firstFrameAt);
    console.log(`web test: first frame ${firstFrameMs.toFixed(0)} ms after navigation (${Date.now() - t0} ms to drawing)`);
    // The start-up read the packed atlases instead of drawing them.
    const atlases = await page.evaluate(() => ({ opened: Module.assetsOpened, fit: Module._rollcup_baked_atlases_fit() }));
    for (const f of ['/assets/fonts/DejaVuSans.atlas', '/assets/atlases/ui_sprites.atlas'])
      check(atlases.opened.includes(f), 'the start-up did not read ' + f + '; it opened ' + atlases.opened.join(', '));
    check(atlases.fit === 1, 'the packed atlases are not ones this build reads');
    check(rep.levelIndex === 0 && rep.hudText === 'level : 1', 'a fresh profile is not at level 1: ' + rep.hudText);
    check(rep.solutionOnScreen.length === 1, 'level 1 has no solution stroke in the report');
    const dpr = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { ratio: c.width / c.getBoundingClientRect().width, scrollable: document.scrollingElement.scrollHeight > innerHeight };
    });
    check(Math.abs(dpr.ratio - viewport.deviceScaleFactor) < 0.01, 'the canvas is not at the device pixel ratio: ' + dpr.ratio);
    check(!dpr.scrollable, 'the page scrolls');

    // Draw the solution with the finger; the balls drop; measure frames in the middle of the drop.
    await drawStroke(cdp, await toPage(page, rep, rep.solutionOnScreen[0]));
    rep = await waitForGame(page, 'the drop', r => r.inGameState !== 'InGameDrawing', 10000);
    await sleep(1000);
    const a = await report(page), ta = Date.now();
    await sleep(2000);
    const b = await report(page), tb = Date.now();
    const frames = b.frames - a.frames;
    if (b.gameState !== 'LevelComplete' && frames > 0)
      console.log(`web test: mid-drop ${((tb - ta) / frames).toFixed(1)} ms a frame (${frames} frames in ${tb - ta} ms)`);

    rep = await waitForGame(page, 'LevelComplete', r => r.gameState === 'LevelComplete', 60000);
    await sleep(1500);  // the panel comes in
    const shot = await page.screenshot({ encoding: 'base64' });
    if (process.env.WEB_TEST_SHOT) fs.writeFileSync(process.env.WEB_TEST_SHOT, Buffer.from(shot, 'base64'));
    // The panel: its gold stars across the upper middle and the green Next button below them.
    const gold = await shareNear(page, shot, [0.2, 0.15, 0.8, 0.3], [255, 204, 46], 30);
    const green = await shareNear(page, shot, [0.25, 0.5, 0.75, 0.56], [92, 214, 107], 30);
    check(gold > 0.1 && green > 0.3,
          `the level-complete panel is not on the screen (gold ${gold.toFixed(2)}, green ${green.toFixed(2)})`);

    // Progress reaches IndexedDB and survives a reload.
    await page.waitForFunction(() => Module.savedStateStored(), { timeout: 10000 });
    await page.reload();
    rep = await waitForGame(page, 'the game after a reload', r => r.gameState === 'InGame', 60000);
    check(rep.levelIndex === 1 && rep.hudText === 'level : 2', 'the progress was lost on reload: ' + rep.hudText);
    check(errors.length === 0, 'console errors:\n  ' + errors.join('\n  '));

    // A link that names a file is refused before it can write over the saved progress.
    await page.goto(url + '?report=/user/prefs.json');
    const refusedBy = Date.now() + 30000;
    while (!errors.some(e => e.includes('takes no file flags')) && Date.now() < refusedBy) await sleep(100);
    check(errors.some(e => e.includes('takes no file flags')), 'a link naming a report file was not refused');
    errors.length = 0;
    await page.goto(url);
    rep = await waitForGame(page, 'the game after a refused link', r => r.gameState === 'InGame', 60000);
    check(rep.levelIndex === 1, 'a refused link lost the progress: ' + rep.hudText);
    check(errors.length === 0, 'console errors:\n  ' + errors.join('\n  '));
    console.log('web test: passed');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch(e => {
  if (!process.exitCode) console.error('web test: FAILED: ' + (e && e.stack || e));
  process.exitCode = 1;
});
