// The page in a real browser: serves the built page on 127.0.0.1, drives the
// system's Chromium through puppeteer-core, and checks the wiring against
// the real command-line tools. Usage:
//   node page_test.js PAGE_DIR SPINLOAD SPINDISK SOURCE_DIR [SCREENSHOT_DIR]
// With SCREENSHOT_DIR it leaves screenshot.png (1280 x 800) and
// screenshot-phone.png (390 x 844) there, the pictures web/ keeps.
'use strict';

const assert = require('assert');
const {execFileSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [pageDir, spinload, spindisk, sourceDir, screenshotDir] = process.argv.slice(2).map((a) => path.resolve(a));
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const PAGE_BUDGET = 1024 * 1024;  // the page with its module
const WAIT_MS = 60000;
const DESKTOP = {width: 1280, height: 800};
const PHONE = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'spinload-page-'));
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png'};

// A static server for the page's folder, nothing else; it notes what the
// page asked for and the folder does not hold.
const missing = [];
function serve(root) {
  const server = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(new URL(request.url, 'http://x').pathname)) || 'index.html';
    const file = path.join(root, name);
    if (!fs.existsSync(file)) { missing.push(name); response.writeHead(404); response.end(); return; }
    response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function run(program, args) { return execFileSync(program, args, {cwd: work, stdio: ['ignore', 'pipe', 'pipe']}); }

// The file the browser saved under this name, once it is complete.
async function downloaded(name) {
  const file = path.join(downloads, name);
  for (let waited = 0; waited < WAIT_MS; waited += 100) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('no download ' + name);
}

// The page's answer to Make: the summary table's caption and rows as
// "Key: value" lines, or the refusal.
async function makeDisk(page, file, fields) {
  await (await page.$('#make-file')).uploadFile(file);
  for (const [id, value] of Object.entries(fields)) {
    await page.$eval(id, (e, v) => { if (e.type === 'checkbox') e.checked = v; else e.value = v; }, value);
  }
  await page.$eval('#make-result', (e) => { e.hidden = true; });
  const started = Date.now();
  await page.click('#make-button');
  await page.waitForFunction(() => !document.getElementById('make-result').hidden ||
                                   !document.getElementById('make-file-error').hidden);
  const answer = await page.evaluate(() => ({
    summary: Array.from(document.querySelectorAll('#make-summary caption, #make-summary tr'))
      .map((row) => row.tagName === 'CAPTION' ? row.textContent
                                              : row.cells[0].textContent + ': ' + row.cells[1].textContent).join('\n'),
    refusal: document.getElementById('make-refusal').hidden ? '' : document.getElementById('make-refusal').textContent,
  }));
  return Object.assign(answer, {ms: Date.now() - started});
}

async function ready(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', {timeout: WAIT_MS});
}

async function openDisk(page, file) {
  await page.$eval('#open-summary', (e) => { e.textContent = ''; });
  await (await page.$('#open-file')).uploadFile(file);
  await page.waitForFunction(() => document.getElementById('open-summary').textContent !== '');
}

async function tableText(page, selector) {
  return page.$eval(selector, (table) => Array.from(table.querySelectorAll('caption, tr'))
    .map((row) => row.tagName === 'CAPTION' ? row.textContent : row.cells[0].textContent + ': ' + row.cells[1].textContent)
    .join('\n'));
}

async function screenText(page) { return page.$eval('#screen-text', (e) => e.textContent); }

// Pixels of a PNG that differ from its top-left pixel, counted by the
// browser's own decoder.
async function pixelsUnlike(page, png) {
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    let unlike = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i] !== pixels[0] || pixels[i + 1] !== pixels[1] || pixels[i + 2] !== pixels[2]) unlike++;
    }
    return unlike;
  }, png.toString('base64'));
}

const checks = [];
function check(name, test) { checks.push({name, test}); }

check('the page and its module fit the budget', async () => {
  const size = fs.readdirSync(pageDir).reduce((sum, f) => sum + fs.statSync(path.join(pageDir, f)).size, 0);
  console.log(`  page size: ${size} bytes`);
  assert(size < PAGE_BUDGET, `${size} bytes`);
});

check('the page starts from file://', async (page) => {
  await ready(page, 'file://' + path.resolve(pageDir, 'index.html'));
});

check('a raw program makes the bytes SpinLoad and spindisk write', async (page, url) => {
  await ready(page, url);
  const program = path.join(sourceDir, 'examples', 'hello.bin');
  const made = await makeDisk(page, program, {'#make-load': '$0300', '#make-start': '', '#make-label': 'HELLO'});
  console.log(`  made and verified in ${made.ms} ms: ${made.summary}`);
  assert.match(made.summary, /Checked: boots and starts the program after /);
  await page.click('#download-65d');
  await page.click('#download-hfe');
  await page.click('#download-osi');
  run(spinload, ['-l0300', '-nHELLO', program, 'expected.65d']);
  run(spindisk, ['make', program, '--load', '0300', '--label', 'HELLO', '-o', 'expected.hfe']);
  run(spindisk, ['make', program, '--load', '0300', '--label', 'HELLO', '-o', 'expected.os5']);
  for (const extension of ['.65d', '.hfe', '.os5']) {
    const expected = fs.readFileSync(path.join(work, 'expected' + extension));
    assert((await downloaded('hello' + extension)).equals(expected), extension + ' differs');
  }
});

check('a 40 KB program is made and verified, the bytes SpinLoad writes', async (page) => {
  const program = path.join(work, 'big.bin');
  fs.writeFileSync(program, Buffer.from(Array.from({length: 40960}, (_, i) => (i * 7 + (i >> 8)) & 0xFF)));
  const made = await makeDisk(page, program, {'#make-load': '0300', '#make-label': ''});
  console.log(`  made and verified in ${made.ms} ms: ${made.summary}`);
  assert.match(made.summary, /Checked: boots and starts the program after /);
  await page.click('#download-65d');
  run(spinload, ['-l0300', program, 'big.65d']);
  assert((await downloaded('big.65d')).equals(fs.readFileSync(path.join(work, 'big.65d'))), '.65d differs');
});

check('65V monitor text makes the disk its bytes make', async (page) => {
  // The greeting as typed into the monitor: address mode, data mode, a
  // Return after each byte, and G to start it.
  const bytes = fs.readFileSync(path.join(sourceDir, 'examples', 'hello.bin'));
  const text = '.0300/' + Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0') + '\r').join('') + '.0300G';
  fs.writeFileSync(path.join(work, 'greeting.65v'), text);
  const made = await makeDisk(page, path.join(work, 'greeting.65v'), {'#make-load': '', '#make-label': ''});
  assert.match(made.summary, /Checked: boots and starts the program after /);
  await page.click('#download-65d');
  run(spindisk, ['make', 'greeting.65v', '-o', 'expected-65v.65d']);
  run(spinload, ['-l0300', path.join(sourceDir, 'examples', 'hello.bin'), 'expected-raw.65d']);
  const disk = await downloaded('greeting.65d');
  assert(disk.equals(fs.readFileSync(path.join(work, 'expected-65v.65d'))), 'differs from spindisk make');
  assert(disk.equals(fs.readFileSync(path.join(work, 'expected-raw.65d'))), 'differs from the raw bytes\' disk');
});

check('a layout that would not boot is refused, and allow errors is offered', async (page) => {
  const program = path.join(sourceDir, 'examples', 'hello.bin');
  const made = await makeDisk(page, program, {'#make-load': '0080', '#make-label': ''});
  assert.strictEqual(made.refusal, 'Not made: The disk would not boot or would not load the program intact. ' +
                                   'Tick "allow errors" to write it anyway.');
  const findings = await page.$$eval('#make-findings li', (items) => items.map((li) => li.textContent));
  assert(findings.some((f) => /^error track 1 stores \$0080-/.test(f)), findings.join('\n'));
  assert(await page.$eval('#download-65d', (e) => e.hidden), 'a refused disk can be downloaded');
});

// What the command line says about a field, the page says beside it, with
// the field's name for the option's.
check('a mistyped field is refused beside it, in the command line\'s words', async (page) => {
  const program = path.join(sourceDir, 'examples', 'hello.bin');
  fs.writeFileSync(path.join(work, 'nogo.65v'), '.0300/4C\r00\r03\r');
  const cases = [
    {load: 'XYZ', start: '', field: 'load', option: '--load'},
    {load: '10000', start: '', field: 'load', option: '--load'},
    {load: '$', start: '', field: 'load', option: '--load'},
    {load: '0300', start: 'G0', field: 'start', option: '--start'},
  ];
  for (const c of cases) {
    const made = await makeDisk(page, program, {'#make-load': c.load, '#make-start': c.start});
    let said = '';
    try {
      run(spindisk, ['make', program, '--load', c.load, ...(c.start ? ['--start', c.start] : []), '-o', 'bad.65d']);
    } catch (e) { said = e.stderr.toString().split('\n')[0]; }
    const reason = said.match(new RegExp('^spindisk: ' + c.option + ' wants an address of (.*)$'));
    assert(reason, said);
    const shown = await page.$eval(`#make-${c.field}-error`, (e) => e.hidden ? '' : e.textContent);
    assert.strictEqual(shown, `The ${c.field} address wants ${reason[1]}.`, `${c.load} ${c.start}`);
    assert.strictEqual(made.refusal, `Not made: see "${c.field === 'load' ? 'Load' : 'Start'} address" above.`);
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), `make-${c.field}`);
    assert.strictEqual(await page.$eval(`#make-${c.field}`, (e) => e.getAttribute('aria-invalid')), 'true');
  }
  // A file that is no program format is raw bytes wanting an address; monitor text without G wants a start.
  const words = [
    {file: path.join(sourceDir, 'web', 'screenshot.png'), field: 'load',
     text: /^'screenshot.png' names no addresses of its own .* so it is taken as raw bytes: give its load address\.$/},
    {file: path.join(work, 'nogo.65v'), field: 'start', text: /^'nogo.65v' names no start address .*: give one here\.$/},
  ];
  for (const w of words) {
    await makeDisk(page, w.file, {'#make-load': '', '#make-start': ''});
    const shown = await page.$eval(`#make-${w.field}-error`, (e) => e.textContent);
    assert.match(shown, w.text);
    assert(!/--/.test(shown), shown);
  }
  await page.$eval('#make-start', (e) => { e.value = ''; });
});

check('an opened disk is listed, from any of its formats', async (page) => {
  for (const name of ['expected.65d', 'expected.hfe', 'expected.os5']) {
    await openDisk(page, path.join(work, name));
  }
  const summary = await tableText(page, '#open-summary');
  assert.match(summary, /^expected.os5: 5.25-inch disk, 40 tracks\nFile: osiemu bit stream, 40 tracks, decoded: /);
  assert.match(summary, /\nBoot: SpinLoad's boot loader\nStart: \$0300\n/);
  assert.match(summary, /\nLabel: HELLO\n/);
  const cells = await page.$$eval('#open-tracks td', (tds) => tds.map((td) => td.textContent));
  const end = 0x0300 + fs.statSync(path.join(sourceDir, 'examples', 'hello.bin')).size - 1;
  assert.deepStrictEqual(cells.slice(0, 3), ['1', '1', '$0300-$' + end.toString(16).toUpperCase().padStart(4, '0')]);
});

check('the opened osiemu stream boots and its greeting is on the screen', async (page) => {
  await page.click('#speed-fast');
  const started = Date.now();
  await page.click('#open-boot-button');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('HELLO FROM SPINLOAD'),
                             {timeout: WAIT_MS});
  const wall = (Date.now() - started) / 1000;
  const status = await page.$eval('#boot-status', (e) => e.textContent);
  console.log(`  booted in ${wall.toFixed(2)} s wall time: ${status}`);
  // The turn is the drive's for an osiemu stream, an HFE file's track
  // length for one: spindisk boot of the same file says how long it takes.
  const report = run(spindisk, ['boot', 'expected.os5']).toString();
  const seconds = report.match(/^Started at \$0300 after (\d\.\d\d) s/)[1];
  const revolution = report.match(/ ([\d.]+) ms per revolution/)[1];
  assert(status.startsWith(`Started at $0300 after ${seconds} s. c1p at 983040 Hz, the disk turning in ${revolution} ms; `),
         status);
  // How fast "as fast as it can" runs here: emulated seconds per second.
  const emulated = async () => Number((await page.$eval('#boot-status', (e) => e.textContent)).match(/([\d.]+) s emulated/)[1]);
  const before = await emulated();
  await new Promise((r) => setTimeout(r, 2000));
  console.log(`  as fast as it can: ${(((await emulated()) - before) / 2).toFixed(0)} times real time`);
  assert.match(await page.$eval('#strip-text', (e) => e.textContent), /^Track \d+: revolution \d+, \d+ bytes read/);
  // The greeting never reads the keyboard: what is typed waits, RUB OUT
  // (Backspace, or its button) included, an arrow (no such key) not.
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen-keys');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('a');
  assert.strictEqual(await page.$eval('#screen-hint', (e) => e.hidden ? '' : e.textContent), "OSI's keyboard has no arrow keys");
  await page.click('#key-row button[data-key=rubout]');
  await page.waitForFunction(() => / 3 keys wait for the program to read them\.$/.test(
    document.getElementById('boot-status').textContent));
  const shot = await (await page.$('#screen')).screenshot();
  const unlike = await pixelsUnlike(page, shot);
  assert(unlike > 100, `the screenshot is blank (${unlike} pixels differ)`);
  // The screen is drawn at a whole number of pixels per dot.
  const scale = await page.$eval('#screen', (c) => c.getBoundingClientRect().width * devicePixelRatio / c.width);
  assert.strictEqual(scale, Math.round(scale), `scale ${scale}`);
  await page.click('input[value=real]');
});

check('a fast loader disk is the fast loader, and boots on a 1 MHz 8-inch machine in the time make says', async (page) => {
  const program = path.join(sourceDir, 'examples', 'hello.bin');
  run(spindisk, ['make', program, '--load', '0300', '--disk', '8', '--loader', 'fast', '-o', 'fast.os8']);
  await openDisk(page, path.join(work, 'fast.os8'));
  const summary = await tableText(page, '#open-summary');
  assert.match(summary, /^fast.os8: 8-inch disk, 77 tracks\nFile: osiemu bit stream, .*\nBoot: SpinLoad's fast boot loader\n/);
  // Made in the page: Boot it picks the machine make checked it on.
  const made = await makeDisk(page, program, {'#make-load': '0300', '#make-disk': '8', '#make-loader': 'fast'});
  const checked = made.summary.match(/Checked: boots and starts the program after (\d\.\d\d) s on c3 at 983040 Hz, runs [\d.]+ ms without a crash/);
  assert(checked, made.summary);
  await page.click('input[value=fast]');
  await page.click('#make-boot-button');
  const menu = await page.$eval('#boot-machine', (m) => ({chosen: m.selectedOptions[0].textContent,
                                                         all: Array.from(m.options, (o) => o.textContent)}));
  assert.match(menu.chosen, /^c3 at 1 MHz, 8-inch drive: the c3 at 983040 Hz, as spindisk make checked this disk$/);
  // The machines whose board takes 8-inch drives, the 1 MHz C1P among them.
  assert(menu.all.some((o) => /^c1p, 8-inch drive, 1 MHz: /.test(o)), menu.all.join('\n'));
  assert(menu.all.every((o) => /8-inch drive/.test(o)), menu.all.join('\n'));
  await page.waitForFunction(() => /^Started at/.test(document.getElementById('boot-status').textContent));
  const status = await page.$eval('#boot-status', (e) => e.textContent);
  assert(status.startsWith(`Started at $0300 after ${checked[1]} s. c3 at 983040 Hz`), status);
  // The standard loader on the same machine: offered, and said to be too slow.
  await page.click('input[value=real]');
  await makeDisk(page, program, {'#make-load': '0300', '#make-disk': '8', '#make-loader': 'standard'});
  await page.click('#make-boot-button');
  const options = await page.$eval('#boot-machine', (m) => Array.from(m.options, (o) => o.textContent));
  const named = (name) => options.filter((o) => o.startsWith(name + ', 8-inch drive, '))[0] || '';
  assert.match(named('c1p'), /\(too slow for this loader: it will lose bytes\)$/);
  assert(!/too slow/.test(named('c3')), named('c3'));
  await page.$eval('#make-disk', (e) => { e.value = '5'; });
});

check('"Cannot boot" leaves nothing of the last machine on show', async (page) => {
  const program = path.join(sourceDir, 'examples', 'hello.bin');
  await makeDisk(page, program, {'#make-load': '0300'});
  await page.click('#make-boot-button');
  await page.waitForFunction(() => document.getElementById('strip-text').textContent !== '');
  // The menu offers only machines that take the disk; one that does not,
  // slipped in, is refused.
  await page.$eval('#boot-machine', (m) => {
    const o = document.createElement('option');
    o.value = 'c3';
    o.textContent = 'c3';
    m.appendChild(o);
    m.value = 'c3';
    m.dispatchEvent(new Event('change'));
  });
  const shown = await page.evaluate(() => ({
    status: document.getElementById('boot-status').textContent,
    canvas: document.getElementById('screen').hidden,
    empty: document.getElementById('screen-empty').textContent,
    strip: document.getElementById('strip').children.length,
    stripText: document.getElementById('strip-text').textContent,
    text: document.getElementById('screen-text').textContent,
    stop: document.getElementById('boot-stop').disabled,
  }));
  assert.deepStrictEqual(shown, {
    status: 'Cannot boot: The c3 takes 8-inch disks, and this one is 5.25-inch.', canvas: true,
    empty: 'Cannot boot: The c3 takes 8-inch disks, and this one is 5.25-inch.Pick another machine, or make or open another disk.',
    strip: 0, stripText: '', text: '', stop: true});
  // Said to a screen reader too.
  await page.waitForFunction(() => document.getElementById('announce').textContent.startsWith('Cannot boot: The c3 takes'));
});

check('a cc65 program boots, is typed to on the screen at once, and answers', async (page) => {
  let cl65 = true;
  try { run('cl65', ['--version']); } catch (e) { cl65 = false; }
  if (!cl65) { console.log('  skipped: no cl65 (apt-get install cc65)'); return; }
  // cc65's hybrid output: 65V text for the monitor, then the program; the
  // page reads its addresses from it. cl65 leaves its object file beside
  // the source, so it compiles a copy in the work folder.
  fs.copyFileSync(path.join(sourceDir, 'examples', 'greet.c'), path.join(work, 'greet.c'));
  run('cl65', ['-t', 'osic1p', '-u', '__BOOT__', '-o', 'greet.lod', 'greet.c']);
  const made = await makeDisk(page, path.join(work, 'greet.lod'), {'#make-load': '', '#make-label': ''});
  assert.match(made.summary, /Checked: boots and starts the program after /);
  await page.click('#make-boot-button');
  // The keys go where the user types: no click on the screen first.
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen-keys');
  await page.keyboard.type('Spin');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('HELLO, Spin'));
  const text = await screenText(page);
  assert.match(text, /^NAME\?Spin {15}\n {24}\nHELLO, Spin {13}\n/);
  if (screenshotDir) fs.writeFileSync(path.join(screenshotDir, 'screenshot.png'), await page.screenshot({fullPage: true}));
});

// The sector writer (its bytes are tests/sim/sector_writer_program.h's)
// saves a sector on track 5 of the disk it booted from: the page offers the
// disk as the run left it, the bytes spindisk boot --save-disk writes, while
// the machine runs and after Stop, and says as spindisk does why a .65d
// cannot hold it.
check('a program that writes to its disk: the changed disk is offered, as spindisk boot --save-disk keeps it', async (page) => {
  const header = fs.readFileSync(path.join(sourceDir, 'tests', 'sim', 'sector_writer_program.h'), 'utf8');
  const listing = header.match(/return \{([^}]*)\};/)[1].replace(/\/\/.*$/gm, '');
  fs.writeFileSync(path.join(work, 'writer.bin'), Buffer.from(listing.match(/0x[0-9A-F]{2}/gi).map(Number)));
  run(spinload, ['-l0300', 'writer.bin', 'writer.65d']);
  await openDisk(page, path.join(work, 'writer.65d'));
  await page.click('input[value=real]');
  await page.click('#open-boot-button');
  assert(await page.$eval('#changed', (e) => e.hidden), 'offered before anything was written');
  await page.click('input[value=fast]');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('WROTE'), {timeout: WAIT_MS});
  await page.waitForFunction(() => !document.getElementById('changed').hidden);
  let refused = '';
  try { run(spindisk, ['boot', 'writer.65d', '--until', 'WROTE', '--save-disk', 'refused.65d']); } catch (e) {
    refused = e.stderr.toString();
  }
  const why = refused.match(/^spindisk: cannot save the disk as 'refused.65d': (a .65d holds each track's bytes only, .*): save it as .os5 or .hfe\n$/);
  assert(why, refused);
  const shown = await page.evaluate(() => ({
    text: document.getElementById('changed-text').textContent,
    reason: document.getElementById('changed-reason').textContent,
    format: document.getElementById('changed-format').value,
    disabled: Array.from(document.getElementById('changed-format').options).filter((o) => o.disabled).map((o) => o.value),
    button: document.getElementById('changed-download').tagName + (document.getElementById('changed-download').disabled ? ' disabled' : ''),
  }));
  assert.deepStrictEqual(shown, {
    text: 'The program wrote to track 5 of the disk. writer.65d itself is unchanged: download the disk as the run left it.',
    reason: `The changed disk cannot be saved as a .65d image: ${why[1]}; choose another format.`,
    format: 'osi', disabled: ['65d'], button: 'BUTTON'});
  await page.click('#changed-download');
  run(spindisk, ['boot', 'writer.65d', '--until', 'WROTE', '--save-disk', 'expected-saved.os5']);
  assert((await downloaded('writer-saved.os5')).equals(fs.readFileSync(path.join(work, 'expected-saved.os5'))), '.os5 differs');
  // Stopped, the machine is gone and its disk is still on offer.
  await page.click('#boot-stop');
  await page.select('#changed-format', 'hfe');
  await page.click('#changed-download');
  await page.waitForFunction(() => document.getElementById('announce').textContent === 'Downloading writer-saved.hfe.');
  run(spindisk, ['boot', 'writer.65d', '--until', 'WROTE', '--save-disk', 'expected-saved.hfe']);
  assert((await downloaded('writer-saved.hfe')).equals(fs.readFileSync(path.join(work, 'expected-saved.hfe'))), '.hfe differs');
  await page.click('input[value=real]');
});

// A ROM of our own, never OSI's: at $F800, a few bytes of 6502 that write
// a text into the C1P's video memory from $D085 and wait there; the reset
// vector at $FFFC points at them, NMI and IRQ at the wait.
const ROM_TEXT = 'A ROM OF OUR OWN';
function ourRom() {
  const ROM_START = 0xF800, TEXT_AT = 0xF880, WAIT_AT = 0xF80D, VIDEO = 0xD085;
  const lo = (a) => a & 0xFF, hi = (a) => a >> 8;
  const code = [
    0xA2, 0x00,                          // LDX #0
    0xBD, lo(TEXT_AT), hi(TEXT_AT),      // LDA text,X
    0xF0, 0x06,                          // BEQ wait
    0x9D, lo(VIDEO), hi(VIDEO),          // STA video,X
    0xE8,                                // INX
    0xD0, 0xF5,                          // BNE LDA
    0x4C, lo(WAIT_AT), hi(WAIT_AT),      // wait: JMP wait
  ];
  const rom = Buffer.alloc(0x10000 - ROM_START, 0xEA);
  Buffer.from(code).copy(rom, 0);
  Buffer.from(ROM_TEXT + '\0', 'ascii').copy(rom, TEXT_AT - ROM_START);
  rom.writeUInt16LE(WAIT_AT, 0xFFFA - ROM_START);
  rom.writeUInt16LE(ROM_START, 0xFFFC - ROM_START);
  rom.writeUInt16LE(WAIT_AT, 0xFFFE - ROM_START);
  return rom;
}

// The ROM control as spindisk boot --rom FILE[@ADDR]: refusals beside it in
// spindisk's words, and a ROM the map takes runs from reset.
check('ROMs chosen in the page run from reset; a set spindisk boot refuses is refused beside the control', async (page) => {
  fs.writeFileSync(path.join(work, 'own.rom'), ourRom());
  fs.writeFileSync(path.join(work, 'other.rom'), Buffer.alloc(1024, 0xEA));
  const roms = () => page.$$eval('#rom-list li', (items) => items.map((li) => ({
    name: li.querySelector('.rom-name').textContent, size: li.querySelector('.rom-size').textContent,
    address: li.querySelector('input').value})));
  const shown = (text) => page.waitForFunction((t) => document.getElementById('screen-text').textContent.includes(t),
                                               {timeout: WAIT_MS}, text);
  await page.click('#speed-fast');
  // Not the .65d: the next check opens that one.
  await openDisk(page, path.join(work, 'expected.hfe'));
  await page.click('#open-boot-button');
  await (await page.$('#rom-files')).uploadFile(path.join(work, 'own.rom'));
  await shown(ROM_TEXT);
  assert.deepStrictEqual(await roms(), [{name: 'own.rom', size: '2048 bytes (2 KB)', address: ''}]);
  // The report worked out ahead types no keys: the page says the ROM waits, not that the boot failed.
  await page.waitForFunction(() => /^The ROM is waiting for you: type at its prompt \(no program started in /.test(
    document.getElementById('boot-status').textContent), {timeout: WAIT_MS});
  // Typed at, it runs on without the report: neither waiting nor failed.
  await page.keyboard.type('D');
  await page.waitForFunction(() => /^Running your ROMs with the keys you typed\. .* 1 key waits for the program to read it\.$/
    .test(document.getElementById('boot-status').textContent));

  await (await page.$('#rom-files')).uploadFile(path.join(work, 'other.rom'));
  await page.waitForFunction(() => document.querySelectorAll('#rom-list li').length === 2);
  const cases = [
    {address: '', marked: [true, true], fix: ': give one of them an address clear of the other.'},
    {address: 'D000', marked: [false, true], fix: ': a ROM goes below or above that area.'},
    // spindisk's --rom names the option here; the page names the ROM.
    {address: 'ZZ', marked: [false, true], text: "The address of 'other.rom' wants one to four hex digits, not 'ZZ'."},
    {address: '$F000', marked: [false, false], fix: ''},
  ];
  for (const c of cases) {
    await page.$eval('#rom-address-1', (e, v) => { e.value = v; e.dispatchEvent(new Event('change')); }, c.address);
    let said = '';
    try {
      run(spindisk, ['boot', 'expected.hfe', '--rom', 'own.rom', '--rom', 'other.rom' + (c.address ? '@' + c.address : '')]);
    } catch (e) { said = e.stderr.toString().split('\n')[0].replace(/^spindisk: /, ''); }
    const seen = await page.evaluate(() => ({
      error: document.getElementById('rom-error').hidden ? '' : document.getElementById('rom-error').textContent,
      status: document.getElementById('boot-status').textContent,
      marked: Array.from(document.querySelectorAll('#rom-list input'), (i) => i.getAttribute('aria-invalid') === 'true'),
    }));
    const where = `address ${JSON.stringify(c.address)}`;
    assert.deepStrictEqual(seen.marked, c.marked, where);
    if (c.fix || c.text) {
      assert(said, `spindisk boot takes ${where}`);
      assert.strictEqual(seen.error, c.text || said.charAt(0).toUpperCase() + said.slice(1) + c.fix, where);
      assert.strictEqual(seen.status, 'Cannot boot: see "ROMs (optional)" above.', where);
    } else {
      assert.strictEqual(said, '', where);
      assert.strictEqual(seen.error, '', where);
      await shown(ROM_TEXT);
    }
  }
  assert.deepStrictEqual((await roms()).map((r) => r.address), ['', '$F000']);
  // Removed, the other ROM is gone from the machine too; ours stays for the next check.
  await page.click('#rom-list li:nth-child(2) button');
  assert.deepStrictEqual((await roms()).map((r) => r.name), ['own.rom']);
  await shown(ROM_TEXT);
  await page.click('input[value=real]');
});

check('axe-core finds nothing serious in the page with every part shown', async (page) => {
  await openDisk(page, path.join(work, 'expected.65d'));
  await page.addScriptTag({path: require.resolve('axe-core/axe.min.js')});
  const results = await page.evaluate(() => window.axe.run(document, {resultTypes: ['violations']}));
  const serious = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  assert.deepStrictEqual(serious.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`), []);
});

check('a phone: nothing wider than the screen, every button where it looks', async (page, url) => {
  await page.setViewport(PHONE);
  await ready(page, url);
  for (const [name, inches] of [['hello.bin', '5'], ['hello.bin', '8']]) {
    await makeDisk(page, path.join(sourceDir, 'examples', name), {'#make-load': '0300', '#make-disk': inches});
    await page.click('#make-boot-button');
    await page.waitForFunction(() => document.getElementById('strip-text').textContent !== '');
    const widths = await page.evaluate(() => ({page: document.documentElement.scrollWidth, viewport: window.innerWidth}));
    assert(widths.page <= widths.viewport, JSON.stringify(widths));
  }
  // A tap aimed at each button lands on it.
  for (const id of ['make-button', 'make-boot-button', 'download-65d', 'boot-stop']) {
    const landed = await page.$eval('#' + id, (e) => {
      e.scrollIntoView({block: 'center'});
      const box = e.getBoundingClientRect();
      return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2) === e;
    });
    assert(landed, id);
  }
  await page.$eval('#make-disk', (e) => { e.value = '5'; });
  await page.click('#make-button');
  await page.click('#make-boot-button');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('HELLO FROM SPINLOAD'),
                             {timeout: WAIT_MS});
  const scale = await page.$eval('#screen', (c) => c.getBoundingClientRect().width * devicePixelRatio / c.width);
  assert.strictEqual(scale, Math.round(scale), `scale ${scale}`);
  // A touch keyboard sends text without key events: it is typed too.
  await page.tap('#screen-keys');
  await page.keyboard.sendCharacter('a');
  await page.waitForFunction(() => / 1 key waits for the program to read it\.$/.test(
    document.getElementById('boot-status').textContent));
  if (screenshotDir) fs.writeFileSync(path.join(screenshotDir, 'screenshot-phone.png'), await page.screenshot({fullPage: true}));
  await page.setViewport(DESKTOP);
});

check('the page asked for nothing its folder does not hold (a favicon, say)', async () => {
  assert.deepStrictEqual(missing, []);
});

(async () => {
  const server = await serve(pageDir);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: path.join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  let failed = 0;
  try {
    const page = await browser.newPage();
    await page.setViewport(DESKTOP);
    page.setDefaultTimeout(WAIT_MS);
    // Any error in the page's script fails the check it happened in.
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    for (const {name, test} of checks) {
      try {
        await test(page, url);
        assert.deepStrictEqual(pageErrors.splice(0), [], 'errors in the page');
        console.log('ok   ' + name);
      } catch (e) {
        pageErrors.length = 0;
        failed++;
        console.log('FAIL ' + name + '\n  ' + (e.stack || e));
      }
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log(failed ? `${failed} of ${checks.length} page checks failed` : `all ${checks.length} page checks passed`);
  process.exit(failed ? 1 : 0);
})();
