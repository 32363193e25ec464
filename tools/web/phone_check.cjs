// Plays the served page in headless Chromium as a phone held sideways (844x390 CSS pixels at two
// device pixels each, touch) the way a first-time player would: the consent question, the first
// daily reward, the menu, the showroom, level selection, level 1 (two fingers at once on HAND and
// the steering buttons, then one on GAS to its completion panel), then a reload that must find the
// progress (the coins on the menu; coins, stars and the next level open in the store) in the
// browser's storage.
//
// Each screen is waited for until it looks like its reference picture (tests/web/phone/NAME.png,
// at the page's size in CSS pixels: compared with a tolerance over the whole and closely over
// parts of the interface, plus a few colours at named points, as the window build's picture
// tests do); a screen that does not come up in time fails with its figures, and its screenshot
// and a picture of the difference are left in OUT. Screens and figures are printed as they pass.
//
// Usage: node phone_check.cjs URL OUT REFERENCES [--update-pictures[=NAME,...]]
//                              [--bench [--fixed] [--native=M,F]]
//   --update-pictures  writes each screen's reference after a settling pause instead of comparing
//                      (look at every new picture before committing it); with names, only those
//                      screens', and the others are checked as usual
//   --bench            drives level 1 in a 1280x720 page, its frames not held to the display, and
//                      prints the first frame's time after navigation, the driving frames' median
//                      and p99 (and the quality and scale they were drawn at, the canvas and the
//                      WebGL context) and the download's size compressed; with the native window
//                      build's driving median M and first frame F (ms, from the same machine) it
//                      also prints the ratio of the medians and the goal lines of the first frame
//                      and the download that tools/bench.sh collects
//   --fixed            with --bench: every frame at high quality and full size (the page's
//                      ?quality=high&fixed-scale), as the native window benchmark's fixed case
// puppeteer-core is found through NODE_PATH; CHROMIUM names the browser (/usr/bin/chromium).
'use strict';
const puppeteer = require('puppeteer-core');
const fs = require('fs');
const zlib = require('zlib');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');

const flags = process.argv.slice(2).filter(a => a.startsWith('--'));
const [url, out, references] = process.argv.slice(2).filter(a => !a.startsWith('--'));
const updateFlag = flags.find(f => f === '--update-pictures' || f.startsWith('--update-pictures='));
const updated = name => updateFlag !== undefined &&
    (updateFlag === '--update-pictures' || updateFlag.split('=')[1].split(',').includes(name));
const bench = flags.includes('--bench');
// The benchmark's page draws every frame at high quality and full size: the same drawing as the
// native window benchmark's fixed case, whatever either would choose on a busy machine.
const fixedQuality = flags.includes('--fixed');
const native = (flags.find(f => f.startsWith('--native=')) || '')
                   .slice('--native='.length)
                   .split(',')
                   .map(Number);
const sleep = ms => new Promise(r => setTimeout(r, ms));
const started = Date.now();
const elapsed = () => ((Date.now() - started) / 1000).toFixed(1);

// The page as the phone shows it; the benchmark uses the native window benchmark's picture size.
const view = bench ? {width: 1280, height: 720, deviceScaleFactor: 1} :
                     {width: 844, height: 390, deviceScaleFactor: 2};
// References have the page's size in CSS pixels, a quarter of the phone's device pixels: small
// files, and a shrunk picture forgives the one-pixel differences of text and edges.
const small = {
  width: 844,
  height: 390
};

// The game lays out a 1280x720 reference screen scaled to fit the page and centred in it; an
// anchored control keeps its distance to the page's edge it is anchored to.
function place([x, y], anchor = '') {
  const s = Math.min(view.width / 1280, view.height / 720);
  const padX = (view.width - 1280 * s) / 2;
  const padY = (view.height - 720 * s) / 2;
  return {
    x: anchor.includes('Left')   ? x * s :
        anchor.includes('Right') ? view.width - (1280 - x) * s :
                                   padX + x * s,
    y: anchor.includes('top')     ? y * s :
        anchor.includes('bottom') ? view.height - (720 - y) * s :
                                    padY + y * s,
  };
}

// The centres of what the player touches, in reference units, with their anchors.
const control = {
  consentNo: [[640, 470]],
  claimReward: [[640, 486]],
  rewardOk: [[640, 475]],
  closeRewards: [[1052, 88]],
  tapToStart: [[640, 530]],
  play: [[640, 490]],
  equip: [[640, 598], 'bottom'],
  level1: [[215, 185]],
  start: [[1136, 668], 'bottomRight'],
  gas: [[1195, 575], 'bottomRight'],
  steerLeft: [[90, 615], 'bottomLeft'],
  steerRight: [[240, 615], 'bottomLeft'],
  hand: [[1060, 471], 'bottomRight'],
};

const golden = c => c[0] > 200 && c[1] > 140 && c[2] < 110;
const greenish = c => c[1] > 120 && c[1] > c[0] + 40 && c[1] > c[2] + 40;
const reddish = c => c[0] > 150 && c[0] > c[1] + 60 && c[0] > c[2] + 60;
const blue = c => c[2] > c[0] + 80;
const grey = c => c[2] < c[0] + 40;
// Parts of the 2D interface, compared closely. Where the 3D scene behind moves (the showroom's
// camera turns, the end of a level is filmed from wherever the car stopped) and shows through a
// see-through panel, a text or a bar is compared by its `ink`: the pixels of its own colour.
const region = (what, rect, anchor = '', ink = null) => ({what, rect, anchor, ink});
const light = c => c[0] > 200 && c[1] > 200 && c[2] > 200;
const coinCount = region('the coin count, top right', [985, 25, 100, 40], 'topRight', golden);
const menuRegions = [
  region('the title', [40, 40, 500, 100], 'topLeft', golden), region('PLAY', [490, 440, 300, 100]),
  coinCount
];
const showroomRegions = [
  region('the heading', [440, 40, 400, 50], '', light),
  region('the car\'s name', [500, 95, 280, 45], '', golden),
  region('the car\'s stat bars', [1120, 125, 140, 200], 'topRight', golden),
  region('SELECTED', [540, 560, 200, 76], 'bottom'), coinCount
];
const levelRegions = [region('the first row of level tiles', [140, 120, 1000, 130]), coinCount];
const moving = {
  mean: 45,
  off: 0.6
};

// What each screen must show besides looking like its reference.
const screens = {
  consent: {what: 'the consent question over the splash'},
  reward: {what: 'the week of daily rewards, the first ready to claim'},
  title: {what: 'the menu under "Tap to start"'},
  menu: {what: 'the main menu with PLAY', whole: moving, regions: menuRegions},
  menuAfterReload: {
    what: 'the main menu after the reload, with 1100 coins',
    whole: moving,
    regions: menuRegions
  },
  showroom: {what: 'the showroom on the free first car', whole: moving, regions: showroomRegions},
  levels: {
    what: 'level selection with level 1 open and level 2 locked',
    whole: moving,
    spots: [
      ['level 1 is an open blue tile', [180, 140], '', blue],
      ['level 2 is a grey locked tile', [320, 200], '', grey]
    ],
    regions: levelRegions,
  },
  course: {
    what: 'level 1 at its start with the pedals and the steering buttons',
    spots: [
      ['the GAS pedal', [1195, 640], 'bottomRight', greenish],
      ['the BRAKE pedal', [1060, 650], 'bottomRight', reddish]
    ],
  },
  complete: {
    what: 'the completion panel with three stars, NEXT and WATCH BEST',
    whole: null,
    spots: [[525, 253], [644, 253], [763, 253]].map((p, i) => [`star ${i + 1}`, p, '', golden]),
    regions: [
      region('the heading', [380, 120, 520, 70], '', light),
      region('the stars', [500, 200, 290, 110], '', golden), region('NEXT', [540, 449, 200, 66]),
      region('WATCH BEST', [760, 450, 160, 64])
    ],
  },
};

// How far a screenshot may be from its reference: the mean difference of a channel (0-255) and
// the share of pixels off by more than kOffBy in some channel, over the whole picture (where the
// 3D scene and the clock move) and over a region that must match closely.
const kOffBy = 48;
const kWhole = {
  mean: 12,
  off: 0.08
};
const kRegion = {
  mean: 10,
  off: 0.06
};
const kInk = {
  off: 0.12
};
// Where there is no reference to wait for (writing the references, the benchmark's page of
// another shape), the time each screen is given to come up, in ms.
const kPause = {
  consent: 5000,
  reward: 2500,
  title: 2500,
  menu: 2500,
  showroom: 8000,
  levels: 6000,
  course: 3000,
  complete: 3000,
  menuAfterReload: 2500
};

(async () => {
  fs.mkdirSync(out, {recursive: true});
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'stuntpark-phone-'));
  // The check draws with the browser's own software rasteriser, the same on every machine. The
  // benchmark draws with the system's (the one the native window benchmark draws with), so the
  // two builds' frames differ by what the browser build costs and not by the rasteriser; and it
  // times the work of a frame rather than the display's pace, with one exception: the browser
  // still asks for frames at most 60 times a second, so no frame counts as quicker than 16.7 ms.
  // (Lifting that limit too makes its compositor run without pause, a tenth of the two cores
  // taken from the page's frames; running the game's loop outside the browser's frames makes
  // most of them draw nothing, as the game does not draw a picture that has not changed.)
  const args = bench ?
      [
        '--no-sandbox', '--use-gl=angle', '--use-angle=gl-egl', '--ignore-gpu-blocklist',
        '--disable-gpu-vsync'
      ] :
      ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args
  });
  const failures = [];
  const at = {page: null};
  try {
    await play(browser, failures, at);
  } catch (e) {
    failures.push(e.message);
    // What the page showed when the check gave up.
    if (at.page) await at.page.screenshot({path: path.join(out, 'gave-up.png')}).catch(() => {});
  }
  // What the game logged, for a person to read after a failure.
  if (at.log) fs.writeFileSync(path.join(out, 'page.log'), at.log.join('\n') + '\n');
  await browser.close();
  fs.rmSync(profile, {recursive: true, force: true});
  if (!bench) console.log(`phone check: ${elapsed()} s, screenshots in ${out}`);
  for (const f of failures) console.log('FAILED: ' + f);
  process.exit(failures.length ? 1 : 0);
})().catch(e => {
  console.log('FAILED: ' + e);
  process.exit(1);
});

async function play(browser, failures, at) {
  const page = await browser.newPage();
  at.page = page;
  let log = [];
  at.log = [];
  page.on('console', m => {
    log.push(m.text());
    at.log.push(m.text());
  });
  page.on('pageerror', e => {
    log.push('page error: ' + e.message);
    at.log.push('page error: ' + e.message);
  });
  await page.emulate({
    viewport: {...view, isMobile: true, hasTouch: true, isLandscape: true},
    userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile'
  });
  if (bench) await page.evaluateOnNewDocument(installFrameClock);
  // Everything the page downloads, as the server sent it.
  const downloads = [];
  if (bench)
    page.on(
        'response',
        r => downloads.push(r.buffer().then(b => ({url: r.url(), bytes: b}), () => null)));
  const cdp = await page.target().createCDPSession();

  // Fingers on the glass. A touchStart lists every finger down; a touchEnd lists the finger that
  // comes up and no other (Chromium releases the points it is given, whatever their ids).
  const fingers = new Map();
  const point = id => ({...fingers.get(id), id});
  const press = async (id, name) => {
    fingers.set(id, place(...control[name]));
    await cdp.send(
        'Input.dispatchTouchEvent',
        {type: 'touchStart', touchPoints: [...fingers.keys()].map(point)});
  };
  const lift = async id => {
    const up = point(id);
    fingers.delete(id);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [up]});
  };
  // A tap lasts a few frames, as a person's does.
  const tap = async name => {
    await press(9, name);
    await sleep(200);
    await lift(9);
  };
  const waitForLog = async (what, pattern, seconds) => {
    for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100))
      if (log.some(line => pattern.test(line))) return;
    throw new Error(`${what}: no log line like ${pattern} within ${seconds} s`);
  };
  const playerFile = name => page.evaluate(
      n => typeof FS !== 'undefined' && FS.analyzePath('/save/stuntpark/' + n).exists, name);
  const waitFor = async (what, test, seconds) => {
    for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(250))
      if (await test()) return;
    throw new Error(`${what} within ${seconds} s`);
  };
  // The benchmark's page is not the phone's shape, so it has no references: it gives each screen
  // time to come up instead, and takes no screenshots that would slow the game's frames.
  const seen = (name, seconds = 15, pause = kPause[name]) =>
      bench ? sleep(pause) : expectScreen(page, name, seconds, pause);

  await page.goto(fixedQuality ? url + '?quality=high&fixed-scale' : url, {waitUntil: 'load'});
  await seen('consent', 20);
  await tap('consentNo');
  await waitForLog('the consent dialog took the answer', /Consent: No pressed/, 5);
  await seen('reward');
  await tap('claimReward');
  await waitForLog('the first daily reward was claimed', /Reward \[100 Coins\] Claimed/, 5);
  await sleep(500);
  await tap('rewardOk');
  await sleep(700);
  await tap('closeRewards');
  await seen('title');
  await tap('tapToStart');
  await seen('menu');
  await tap('play');
  await seen('showroom', 20);
  await tap('equip');
  await seen('levels');
  await tap('level1');
  await sleep(500);
  await tap('start');
  await waitForLog('level 1 started', /started : 0/, 15);
  await seen('course');

  // Two fingers at once: one holds HAND while the other steers left, then right, for a moment
  // each. The car stands meanwhile: a steering pulse while driving turns the car by however many
  // frames the pulse spans, and on a busy machine that was enough to miss the finish. Nothing
  // here sees the wheels turn: the window build's tests check what two fingers do.
  if (!bench) {
    await press(1, 'hand');
    for (const side of ['steerLeft', 'steerRight']) {
      await press(2, side);
      await sleep(150);
      await lift(2);
      await sleep(150);
    }
    await lift(1);
    await sleep(500);
  }
  // GAS held down to the finish.
  if (bench) await page.evaluate(() => window.frameClock.start());
  await press(1, 'gas');
  await waitFor(
      'level 1 was not finished by holding GAS', () => playerFile('best-level1.replay'), 40);
  const frames = bench ? await page.evaluate(() => window.frameClock.stop()) : null;
  await lift(1);
  await seen('complete');
  if (bench) {
    // Which rasteriser drew: the system's, unless the browser fell back to its own.
    frames.renderer = await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
    });
    report(frames, (await Promise.all(downloads)).filter(d => d));
    return;
  }

  // The page copies the player's folder to the browser's storage every few seconds: wait for the
  // copy that holds the level's result, then reload. The reloaded game must show the coins and
  // run on a folder with the result in it.
  const want = {Coins: 1100, StarLevel1: 3, UnlockLevels: 1};
  const progress = async (what, where, seconds) => {
    let stored = {};
    try {
      await waitFor(what, async () => {
        stored = await storedProgress(page, where);
        return Object.entries(want).every(([k, v]) => stored[k] === v);
      }, seconds);
    } catch (e) {
      throw new Error(
          `${e.message}: ${JSON.stringify(pick(stored, want))}, wanted ${JSON.stringify(want)}`);
    }
  };
  await progress('the browser\'s storage did not get the level\'s result', 'storage', 15);
  log = [];
  await page.reload({waitUntil: 'load'});
  await seen('title', 20, 7000);
  await progress('the reloaded game\'s folder does not have the level\'s result', 'folder', 1);
  await tap('tapToStart');
  await seen('menuAfterReload');
  if (!log.some(line => /Consent Given as False/.test(line)))
    failures.push('the reload did not read the consent answer back');
  if (log.some(line => /Consent: .* pressed|Reward \[.*\] Claimed/.test(line)))
    failures.push('the reload asked for consent or gave the reward again');
  for (const e of log.filter(line => /page error|\[error\]/.test(line)))
    failures.push('logged: ' + e);
}

const pick = (o, keys) => Object.fromEntries(Object.keys(keys).map(k => [k, o[k]]));

// Waits until the page shows screen `name`: two screenshots in a row that match its reference.
async function expectScreen(page, name, seconds, pause) {
  const screen = screens[name];
  const referenceFile = path.join(references, `${name}.png`);
  const keep = look => fs.writeFileSync(path.join(out, `${name}.png`), look.shot);
  if (updated(name)) {
    await sleep(pause);
    const look = await lookAt(page, screen, null);
    const picture = readPng(look.shot);
    fs.writeFileSync(referenceFile, writePng(picture.width, picture.height, picture.rgba));
    keep(look);
    const wrong = look.spots.filter(s => !s.ok).map(s => s.what);
    console.log(`wrote ${referenceFile}${
        wrong.length ? ' (spots not as expected: ' + wrong.join(', ') + ')' : ''}`);
    return;
  }
  if (!fs.existsSync(referenceFile))
    throw new Error(`${name}: no reference picture ${referenceFile} (--update-pictures writes it)`);
  const reference = readPng(fs.readFileSync(referenceFile));
  let look = null;
  let inARow = 0;
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    look = await lookAt(page, screen, reference);
    inARow = look.problems.length ? 0 : inARow + 1;
    if (inARow === 2) {
      keep(look);
      console.log(`${name} at ${elapsed()} s: ${look.figures.join(', ')}`);
      return;
    }
    await sleep(100);
  }
  keep(look);
  if (look.diff) fs.writeFileSync(path.join(out, `${name}-difference.png`), look.diff);
  throw new Error(
      `${screen.what} (${name}) did not come up within ${seconds} s: ${look.problems.join('; ')}`);
}

// One screenshot at the reference's size, judged against `screen` and `reference` (or null).
async function lookAt(page, screen, reference) {
  const scale = small.width / view.width / view.deviceScaleFactor;
  const shot = await page.screenshot({
    type: 'png',
    optimizeForSpeed: true,
    clip: {x: 0, y: 0, width: view.width, height: view.height, scale}
  });
  const picture = readPng(shot);
  const a = picture.rgba;
  // Reference units to the picture's pixels.
  const k = small.width / view.width;
  const box = ({rect: [x, y, w, h], anchor}) => {
    const p = place([x, y], anchor);
    const q = place([x + w, y + h], anchor);
    return [Math.floor(p.x * k), Math.floor(p.y * k), Math.ceil(q.x * k), Math.ceil(q.y * k)];
  };
  const look = {shot, diff: null, problems: [], spots: [], figures: []};
  if (picture.width !== small.width || picture.height !== small.height) {
    look.problems.push(
        `the screenshot is ${picture.width}x${picture.height}, not ${small.width}x${small.height}`);
    return look;
  }
  for (const [what, p, anchor, test] of screen.spots || []) {
    const at = place(p, anchor);
    const i = (Math.round(at.y * k) * small.width + Math.round(at.x * k)) * 4;
    const c = [a[i], a[i + 1], a[i + 2]];
    look.spots.push({what, ok: test(c)});
    if (!test(c)) look.problems.push(`${what}: colour ${c.join(' ')}`);
  }
  if (reference === null) return look;
  if (reference.width !== small.width || reference.height !== small.height) {
    look.problems.push('the reference is not a picture of this size');
    return look;
  }
  const b = reference.rgba;
  const judged = [
    ...(screen.whole === null ?
            [] :
            [{what: 'the whole picture', whole: true, limit: screen.whole || kWhole}]),
    ...(screen.regions || []).map(g => ({...g, limit: g.ink ? kInk : kRegion}))
  ];
  for (const g of judged) {
    const [x0, y0, x1, y1] = g.whole ? [0, 0, small.width, small.height] : box(g);
    const m = g.ink ? compareInk(a, b, x0, y0, x1, y1, g.ink) : compare(a, b, x0, y0, x1, y1);
    look.figures.push(m.text);
    if (!m.within(g.limit))
      look.problems.push(
          `${g.what} differs from the reference: ${m.text} (allowed ${m.allowed(g.limit)})`);
  }
  if (look.problems.length) {
    // The difference, four times as strong, for a person to look at.
    const d = Buffer.alloc(a.length);
    for (let i = 0; i < a.length; i += 4) {
      for (let c = 0; c < 3; ++c) d[i + c] = Math.min(255, 4 * Math.abs(a[i + c] - b[i + c]));
      d[i + 3] = 255;
    }
    look.diff = writePng(small.width, small.height, d);
  }
  return look;
}

const inside = (x0, y0, x1, y1, visit) => {
  for (let y = Math.max(0, y0); y < Math.min(small.height, y1); ++y)
    for (let x = Math.max(0, x0); x < Math.min(small.width, x1); ++x)
      visit((y * small.width + x) * 4);
};

// The mean difference of a channel and the share of pixels off by more than kOffBy in a channel.
function compare(a, b, x0, y0, x1, y1) {
  let sum = 0, off = 0, n = 0;
  inside(x0, y0, x1, y1, i => {
    const d = [0, 1, 2].map(c => Math.abs(a[i + c] - b[i + c]));
    sum += d[0] + d[1] + d[2];
    off += Math.max(...d) > kOffBy ? 1 : 0;
    ++n;
  });
  const mean = n ? sum / (3 * n) : 0;
  const share = n ? off / n : 0;
  return {
    text: `${mean.toFixed(1)} on average, ${(100 * share).toFixed(1)} % by more than ${kOffBy}`,
    within: limit => mean <= limit.mean && share <= limit.off,
    allowed: limit => `${limit.mean}, ${100 * limit.off} %`,
  };
}

// For a text or a bar over a see-through panel, where what shows through moves: which pixels
// have the element's colour (`ink`), in the screenshot and in the reference. The share of the
// reference's ink pixels that differ.
function compareInk(a, b, x0, y0, x1, y1, ink) {
  let inRef = 0, differ = 0;
  inside(x0, y0, x1, y1, i => {
    const p = ink([a[i], a[i + 1], a[i + 2]]);
    const q = ink([b[i], b[i + 1], b[i + 2]]);
    inRef += q ? 1 : 0;
    differ += p !== q ? 1 : 0;
  });
  const share = inRef ? differ / inRef : 1;
  return {
    text: `${(100 * share).toFixed(1)} % of ${inRef} ink pixels differ`,
    within: limit => inRef > 0 && share <= limit.off,
    allowed: limit => `${100 * limit.off} %`,
  };
}

// PNG pictures as 8-bit RGBA, which is what the browser's screenshots and our references are.
function readPng(bytes) {
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0)
        throw new Error('a PNG that is not 8-bit RGB or RGBA without interlacing');
      type = body[9];
    }
    if (kind === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const bpp = type === 6 ? 4 : 3;
  const stride = width * bpp;
  const rgba = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const left = x >= bpp ? line[x - bpp] : 0;
      const up = previous[x];
      const corner = x >= bpp ? previous[x - bpp] : 0;
      let add = 0;
      if (filter === 1)
        add = left;
      else if (filter === 2)
        add = up;
      else if (filter === 3)
        add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      line[x] = (line[x] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      line.copy(rgba, (y * width + x) * 4, x * bpp, x * bpp + 3);
      rgba[(y * width + x) * 4 + 3] = bpp === 4 ? line[x * bpp + 3] : 255;
    }
    previous = line;
  }
  return {width, height, rgba};
}

function writePng(width, height, rgba) {
  const chunk = (kind, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(kind, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])) >>> 0, 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; ++y)
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw, {level: 9})), chunk('IEND', Buffer.alloc(0))
  ]);
}

// The store's values, read with python's SQLite module from a copy of its files: as the browser's
// storage holds them (the page's last copy of the player's folder), or as they are in the
// player's folder the game runs on.
async function storedProgress(page, where) {
  const files = await page.evaluate(async fromStorage => {
    const base64 = bytes => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const names = ['prefs.db', 'prefs.db-wal'];
    const found = {};
    if (!fromStorage) {
      for (const name of names) {
        const file = '/save/stuntpark/' + name;
        if (FS.analyzePath(file).exists) found[name] = base64(FS.readFile(file));
      }
      return found;
    }
    const db = await new Promise((ok, fail) => {
      const r = indexedDB.open('/save');
      r.onsuccess = () => ok(r.result);
      r.onerror = () => fail(r.error);
    });
    if (!db.objectStoreNames.contains('FILE_DATA')) return found;
    for (const name of names) {
      const entry = await new Promise((ok, fail) => {
        const q =
            db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/save/stuntpark/' + name);
        q.onsuccess = () => ok(q.result);
        q.onerror = () => fail(q.error);
      });
      if (entry && entry.contents) found[name] = base64(new Uint8Array(entry.contents));
    }
    db.close();
    return found;
  }, where === 'storage');
  if (!files['prefs.db']) return {};
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'stuntpark-store-'));
  try {
    for (const [name, b64] of Object.entries(files))
      fs.writeFileSync(path.join(dir, name), Buffer.from(b64, 'base64'));
    const json = execFileSync('python3', [
      '-c',
      'import json, sqlite3, sys\n' +
          'rows = sqlite3.connect(sys.argv[1]).execute("SELECT key, ivalue, tvalue FROM prefs")\n' +
          'print(json.dumps({k: (t if t is not None else i) for k, i, t in rows}))',
      path.join(dir, 'prefs.db')
    ]);
    return JSON.parse(json);
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// Put into the page before its scripts run: the time of every frame of the game's main loop (the
// work from its start to its end) and between the starts of frames.
function installFrameClock() {
  let module;
  const clock = {first: null, begun: 0, timing: false, work: [], between: [], last: 0};
  clock.start = () => {
    clock.work = [];
    clock.between = [];
    clock.last = 0;
    clock.timing = true;
  };
  // The game says when its 3D picture's quality or scale changes: each change with the driving
  // frame it came in (-1 before the drive).
  clock.scales = [];
  clock.stop = () => {
    clock.timing = false;
    const c = module && module.canvas;
    const gl = module && module.ctx;
    return {
      first: clock.first,
      work: clock.work,
      between: clock.between,
      scales: clock.scales,
      canvas: c &&
          {width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight},
      pixelRatio: window.devicePixelRatio,
      context: gl && gl.getContextAttributes(),
    };
  };
  window.frameClock = clock;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: m => {
      module = m;
      // The page's script sets Module twice (the page, then the game's loader with the same one).
      for (const k of ['print', 'printErr']) {
        const was = m[k];
        if (!was || was.frameClock) continue;
        m[k] = text => {
          const s = /render: quality (\w+), the 3D picture at ([0-9.]+)/.exec(text);
          const frame = clock.timing ? clock.work.length : -1;
          if (s) clock.scales.push({frame, scale: `${s[1]} ${s[2]}`});
          was(text);
        };
        m[k].frameClock = true;
      }
      m.preMainLoop = () => {
        clock.begun = performance.now();
      };
      m.postMainLoop = () => {
        const now = performance.now();
        if (clock.first === null) clock.first = now;
        if (!clock.timing) return;
        clock.work.push(now - clock.begun);
        if (clock.last) clock.between.push(clock.begun - clock.last);
        clock.last = clock.begun;
      };
    },
  });
}

// The figures of the benchmark, and the goals in the form of bench/bench_goal.h. A frame's time is
// from the start of one frame of the game's loop to the next: the browser's drawing of the WebGL
// calls happens between the two, as the native window's Present is inside its frame.
function report(frames, downloads) {
  const q = (v, p) => {
    const s = [...v].sort((x, y) => x - y);
    return s.length ? s[Math.min(s.length - 1, Math.round(p * (s.length - 1)))] : NaN;
  };
  const ms = v => v.toFixed(2);
  const median = q(frames.between, 0.5);
  // The browser's frames come at most 60 times a second (see the browser's flags above).
  const held = median < 1000 / 60 + 0.5 ? ', held to the browser\'s 60 frames a second' : '';
  console.log(`browser: drawn by ${frames.renderer}`);
  // What the page drew into: the canvas against its size on the page, and what the WebGL context
  // was made with (the browser blends an alpha canvas, resolves an antialiased one, and copies one
  // that preserves its drawing).
  const c = frames.canvas, gl = frames.context || {};
  const size = c ? `${c.width}x${c.height} drawn for ${c.cssWidth}x${c.cssHeight}` : 'none';
  console.log(
      `browser: canvas ${size} CSS pixels at a device pixel ratio of ${frames.pixelRatio}; WebGL ` +
      ['alpha', 'antialias', 'depth', 'stencil', 'premultipliedAlpha', 'preserveDrawingBuffer']
          .map(k => `${k} ${gl[k]}`)
          .join(', '));
  // The driving frames by the 3D picture's quality and scale (high 1.00 until the game says).
  const before = frames.scales.filter(s => s.frame < 0);
  let scale = before.length ? before[before.length - 1].scale : 'high 1.00';
  const drawnAt = new Map();
  const changes = frames.scales.filter(s => s.frame >= 0);
  for (let i = 0, next = 0; i < frames.between.length; ++i) {
    while (next < changes.length && changes[next].frame <= i) scale = changes[next++].scale;
    drawnAt.set(scale, (drawnAt.get(scale) || 0) + 1);
  }
  console.log(`browser: driving frames by quality and scale: ${
      [...drawnAt].map(([k, n]) => `${k} ${n}`).join(', ')}`);
  console.log(`browser: first frame ${ms(frames.first)} ms after navigation`);
  console.log(
      `browser: level 1, ${frames.between.length} driving frames, median ${ms(median)} ms, ` +
      `p99 ${ms(q(frames.between, 0.99))} ms apart${held}; the game's work ${
          ms(q(frames.work, 0.5))} ms, ` +
      `p99 ${ms(q(frames.work, 0.99))} ms a frame`);
  // What a server that compresses its answers (as every host does) sends: each file gzipped.
  let raw = 0, packed = 0;
  for (const d of downloads) {
    const z = zlib.gzipSync(d.bytes, {level: 9}).length;
    raw += d.bytes.length;
    packed += z;
    console.log(
        `browser: downloads ${new URL(d.url).pathname}, ${(d.bytes.length / 1e6).toFixed(2)} MB, ` +
        `${(z / 1e6).toFixed(2)} MB gzipped`);
  }
  const mb = packed / 1e6;
  const goal = (name, figure, unit, baseline, text, ok) => console.log(
      `goal ${name}: ${+ figure.toPrecision(4)} ${unit} (baseline ${+ baseline.toPrecision(4)} ${
          unit}, ` +
      `ratio ${+ (baseline > 0 ? figure / baseline : 0).toPrecision(3)}, goal ${text}) ${
          ok ? 'ok' : 'MISS'}`);
  const counted = frames.between.length > 0 && downloads.length > 0;
  if (native.length !== 2 || !native.every(Number.isFinite)) return;
  // The driving frames against the native build's are judged by tools/bench.sh over several
  // rounds taken in turns (one round of each flips with the machine's load); this is one.
  console.log(`browser: driving median ${ms(median)} ms against the native build's ${
      ms(native[0])} ms, ratio ${(median / native[0]).toFixed(2)}`);
  // Baselines: the native window build's first frame from the same machine; for the download,
  // the files as they lie in the build, uncompressed.
  goal('web-download-compressed', mb, 'MB', raw / 1e6, '4 MB', counted && mb <= 4);
  goal(
      'web-first-frame', frames.first, 'ms', native[1], '3000 ms',
      counted && frames.first <= 3000);
}
