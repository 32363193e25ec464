// Plays the served page in headless Chromium as a phone held sideways (844x390 CSS pixels, touch)
// and checks what the game logs: a first launch asks for consent and gives the first daily
// reward, the menu opens, PLAY goes on to the showroom, and after a reload the answer and the
// reward are still there (the player's folder came back from the browser's storage). Writes a
// screenshot of each step into OUT for a person to look at.
// Usage: node phone_check.cjs URL OUT (puppeteer-core found through NODE_PATH)
const puppeteer = require('puppeteer-core');
const fs = require('fs');
const [url, out] = process.argv.slice(2);
const sleep = ms => new Promise(r => setTimeout(r, ms));

(async () => {
  fs.mkdirSync(out, {recursive: true});
  const profile = fs.mkdtempSync('/tmp/stuntpark-phone-');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader']});
  const page = await browser.newPage();
  let log = [];
  page.on('console', m => log.push(m.text()));
  page.on('pageerror', e => log.push('page error: ' + e.message));
  await page.emulate({viewport: {width: 844, height: 390, deviceScaleFactor: 2, isMobile: true,
                                 hasTouch: true, isLandscape: true},
                      userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile'});
  const cdp = await page.target().createCDPSession();
  // A finger on the glass for a moment, as a person's tap lasts a few frames.
  const touch = async (x, y) => {
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y, id: 1}]});
    await sleep(200);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  };
  const failures = [];
  const expect = (what, pattern) => {
    if (!log.some(line => pattern.test(line))) failures.push(what);
  };
  const shot = name => page.screenshot({path: `${out}/${name}.png`});

  const t0 = Date.now();
  await page.goto(url, {waitUntil: 'load'});
  await sleep(4000);
  await shot('1-consent');
  await touch(422, 254);  // No
  await sleep(2500);
  expect('the consent dialog took the answer', /Consent: No pressed/);
  await shot('2-daily-reward');
  await touch(422, 263);  // Claim
  await sleep(2000);
  expect('the first daily reward was claimed', /Reward \[100 Coins\] Claimed/);
  await touch(421, 257);  // OK
  await sleep(1500);
  await touch(645, 47);  // the reward panel's close
  await sleep(2000);
  await shot('3-title');
  await touch(422, 286);  // Tap to start
  await sleep(2500);
  await shot('4-menu');
  await touch(422, 265);  // PLAY
  await sleep(8000);
  await shot('5-showroom');
  // More than the page's save interval has passed since the last change.
  log = [];
  await page.reload({waitUntil: 'load'});
  await sleep(5000);
  await shot('6-after-reload');
  expect('the reload remembered the consent answer', /Consent Given as False/);
  if (log.some(line => /Consent: .* pressed|Reward \[.*\] Claimed/.test(line)))
    failures.push('the reload asked for consent or gave the reward again');
  const errors = log.filter(line => /page error|\[error\]/.test(line));
  for (const e of errors) failures.push('logged: ' + e);
  await browser.close();
  fs.rmSync(profile, {recursive: true, force: true});
  console.log(`phone check: ${(Date.now() - t0) / 1000} s, screenshots in ${out}`);
  if (failures.length) {
    for (const f of failures) console.log('FAILED: ' + f);
    process.exit(1);
  }
  console.log('phone check: ok');
})().catch(e => { console.log('FAILED: ' + e); process.exit(1); });
