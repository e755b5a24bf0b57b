// The browser build's tests: the intro's recording in headless Chromium against the Linux recording, the live
// intro (picture, worklet sound, Escape), the XM player page, and xm_render and render_modes under Node against
// the Linux builds'.
// Usage: node web_test.mjs WEB_BUILD LINUX_RECORDING_DIR LINUX_XM_RENDER LINUX_RENDER_MODES RECORD_SECONDS
// The Linux recording is `intro --record DIR --seconds RECORD_SECONDS`. WEB_TEST_SCREENSHOTS=DIR keeps the
// screenshots of the live pages there.
import {spawn, spawnSync} from "node:child_process";
import {createHash} from "node:crypto";
import {existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from "node:fs";
import {createServer} from "node:net";
import {tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";
import {inflateSync} from "node:zlib";
import puppeteer from "puppeteer-core";

const [webBuild, linuxRecording, linuxXmRender, linuxRenderModes, recordText] = process.argv.slice(2);
const recordSeconds = Number(recordText);
const corpus = join(dirname(fileURLToPath(import.meta.url)), "../../../shared/corpus");
const screenshots = process.env.WEB_TEST_SCREENSHOTS;
const results = [];

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The RGB bytes of one of our PNG files (8-bit RGB, not interlaced), every row filter undone.
function decodePng(bytes) {
  let at = 8, width = 0, height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      check(body[8] === 8 && body[9] === 2 && body[12] === 0, "PNG not 8-bit RGB");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    if (filter === 0) {
      rgb.set(row, y * stride);
      continue;
    }
    for (let x = 0; x < stride; ++x) {
      const left = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const up = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const upLeft = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      const p = left + up - upLeft;
      const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
      const paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      const predictor = [0, left, up, (left + up) >> 1, paeth][filter];
      rgb[y * stride + x] = (row[x] + predictor) & 255;
    }
  }
  return {width, height, rgb};
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

async function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function run(name, body) {
  const started = Date.now();
  try {
    await body();
    results.push(true);
    console.log(`PASS ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    results.push(false);
    console.log(`FAIL ${name}: ${error.message}`);
  }
}

// Waits for a condition in the page, polling, up to a time.
async function waitInPage(page, condition, seconds, what, ...args) {
  try {
    await page.waitForFunction(condition, {timeout: seconds * 1000, polling: 100}, ...args);
  } catch {
    throw new Error(`${what} did not happen within ${seconds} s`);
  }
}

async function testRecording(browser, origin) {
  const page = await browser.newPage();
  await page.goto(`${origin}/intro.html?record=${recordSeconds}`);
  await waitInPage(page, () => window.introRecording && window.introRecording.done, 180, "the recording");
  const {exitCode, frameCount} = await page.evaluate(() => window.introRecording);
  check(exitCode === 0, `the recording ended with code ${exitCode}`);
  const linuxFrames = readdirSync(linuxRecording).filter((name) => /^frame-\d+\.png$/.test(name)).sort();
  check(frameCount === linuxFrames.length, `${frameCount} frames in the browser, ${linuxFrames.length} on Linux`);
  for (let i = 1; i <= frameCount; ++i) {
    const linux = decodePng(readFileSync(join(linuxRecording, linuxFrames[i - 1])));
    const digest = await page.evaluate(async (n) => {
      const bytes = window.introRecording.frame(n);
      const hash = await crypto.subtle.digest("SHA-256", bytes);
      return {length: bytes.length, hex: Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, "0")).join("")};
    }, i);
    check(digest.length === linux.width * linux.height * 3, `frame ${i} has ${digest.length} bytes`);
    if (digest.hex !== sha256(linux.rgb)) {
      const browserFrame = Buffer.from(await page.evaluate((n) => btoa(String.fromCharCode(...window.introRecording.frame(n))), i), "base64");
      let differing = 0, first = -1;
      for (let k = 0; k < browserFrame.length; k += 3) {
        if (browserFrame[k] !== linux.rgb[k] || browserFrame[k + 1] !== linux.rgb[k + 1] || browserFrame[k + 2] !== linux.rgb[k + 2]) {
          if (first < 0) first = k / 3;
          ++differing;
        }
      }
      throw new Error(`frame ${i} differs in ${differing} pixels, first at (${first % linux.width}, ${Math.floor(first / linux.width)})`);
    }
  }
  const wav = Buffer.from(await page.evaluate(() => {
    const bytes = window.introRecording.wav();
    let text = "";
    for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    return btoa(text);
  }), "base64");
  const linuxWav = readFileSync(join(linuxRecording, "intro.wav"));
  check(wav.equals(linuxWav), `intro.wav differs: ${wav.length} bytes in the browser, ${linuxWav.length} on Linux`);
  console.log(`  ${frameCount} frames of 640 x 480 and ${wav.length} WAV bytes equal to Linux's`);
  // Lengths outside 1 to 60 whole seconds are refused at once, with nothing recorded.
  for (const bad of ["0", "61", "2.5", "x", ""]) {
    await page.goto(`${origin}/intro.html?record=${bad}`);
    await waitInPage(page, () => window.introRecording && window.introRecording.done, 10, `refusing record=${bad}`);
    const refused = await page.evaluate(() => window.introRecording);
    check(refused.exitCode === 2 && refused.frameCount === 0, `record=${bad} gave exit code ${refused.exitCode}`);
  }
  await page.close();
}

// The Linux recording's frames as SHA-256 of their RGB bytes, in order.
let linuxFrameDigests = null;
function linuxDigests() {
  if (!linuxFrameDigests) {
    const names = readdirSync(linuxRecording).filter((name) => /^frame-\d+\.png$/.test(name)).sort();
    linuxFrameDigests = names.map((name) => sha256(decodePng(readFileSync(join(linuxRecording, name))).rgb));
  }
  return linuxFrameDigests;
}

// The canvas as the page drew it, RGB bytes without the alpha.
async function canvasRgb(page) {
  const rgba = Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const bytes = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < bytes.length; i += 32768) text += String.fromCharCode(...bytes.subarray(i, i + 32768));
    return btoa(text);
  }), "base64");
  const rgb = Buffer.alloc(rgba.length / 4 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return rgb;
}

const stats = (page) => page.evaluate(() => ({...window.introStats}));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function testLive(browser, origin) {
  const page = await browser.newPage();
  // Room for the canvas at its own size above the page's footer.
  await page.setViewport({width: 640, height: 520});
  await page.goto(`${origin}/intro.html`);
  await waitInPage(page, () => !document.getElementById("start").hidden, 20, "the start overlay");
  if (screenshots) await page.screenshot({path: join(screenshots, "web-intro-start.png")});
  await page.click("#start-button");
  const started = Date.now();
  await waitInPage(page, () => window.introStats.framesComposed >= 100, 30, "a hundred composed frames");
  // The newest frame composed is on the canvas after the next animation frame.
  const before = await stats(page);
  const canvas = await canvasRgb(page);
  const after = await stats(page);
  if (screenshots) await page.screenshot({path: join(screenshots, "web-intro-live.png")});
  const seconds = (Date.now() - started) / 1000;
  const shown = linuxDigests().indexOf(sha256(canvas)) + 1;
  check(shown > 0, `the canvas after ${before.framesComposed} frames is none of the Linux recording's frames`);
  // Timing alone may put the canvas a frame or two behind the count read around it.
  check(shown >= before.framesComposed - 2 && shown <= after.framesComposed,
        `the canvas shows Linux frame ${shown}, with ${before.framesComposed} to ${after.framesComposed} composed`);
  // Passes run all the time, so frames come on the 25 ms test every 26 ms or so, not on animation frames.
  const period = (after.lastFrameAt - after.firstFrameAt) / (after.framesComposed - 1);
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  // From the end of one frame to the start of the next, in the middle of the run: a busy machine's stalls
  // stretch some of them, not the middle one.
  const gaps = after.recent.slice(1).map(([shownAt, took], i) => shownAt - took - after.recent[i][0]);
  const middleGap = median(gaps);
  console.log(`  canvas = Linux frame ${shown} after ${seconds.toFixed(2)} s; a frame every ${period.toFixed(2)} ms, ` +
              `${middleGap.toFixed(2)} ms between frames in the middle; ` +
              `composeFrame ${(after.composeMsTotal / after.framesComposed).toFixed(2)} ms a frame on average, ` +
              `${after.composeMsMax.toFixed(1)} ms at most`);
  // 26 ms from the end of one frame to the start of the next (the due test on whole milliseconds, and the
  // frame's conversion for the canvas); a loop paced by animation frames at 60 Hz would leave 33 ms less the
  // composition.
  check(period >= 25.5 && middleGap >= 25 && middleGap < 29.5,
        `${middleGap.toFixed(2)} ms between frames in the middle of the run instead of about 26`);

  await waitInPage(page, () => window.introStats.soundFrames >= 32000 && window.introStats.soundPeak > 0, 20,
                   "a second of sound that is not silence from the worklet");
  const sound = await stats(page);
  console.log(`  worklet: ${sound.soundFrames} frames played, loudest sample ${sound.soundPeak}`);

  // The worklet renders apart from the page: a second of a blocked main thread leaves the sound going (a
  // worklet fed from the page would have played about 0.3 s, what came after the block).
  const beforeBlock = (await stats(page)).soundFrames;
  await page.evaluate(() => {
    const until = performance.now() + 1000;
    while (performance.now() < until) {
    }
  });
  await pause(300);
  const played = (await stats(page)).soundFrames - beforeBlock;
  check(played >= 0.9 * 32000, `only ${played} sound frames while the main thread was blocked for 1 s and then 0.3 s`);
  console.log(`  worklet: ${played} frames over a 1 s block of the main thread and 0.3 s after`);

  await page.keyboard.press("Escape");
  await waitInPage(page, () => !document.getElementById("ended").hidden, 10, "the ended view after Escape");
  if (screenshots) await page.screenshot({path: join(screenshots, "web-intro-ended.png")});
  const stopped = (await stats(page)).soundFrames;
  await pause(700);
  check((await stats(page)).soundFrames === stopped, "the worklet went on playing after Escape");

  // Again, from the beginning, in the same page.
  const framesBefore = (await stats(page)).framesComposed;
  await page.click("#again-button");
  await waitInPage(page, (n) => window.introStats.framesComposed >= n + 40, 20, "frames after playing it again",
                   framesBefore);
  await page.keyboard.press("Escape");
  await waitInPage(page, () => !document.getElementById("ended").hidden, 10, "the ended view after a second Escape");
  await page.close();
}

// xm_render.js under Node against the Linux build's, byte for byte, every corpus song whole: the mixer's
// WebAssembly SIMD path against the x86 one.
async function testXmRender() {
  const files = readdirSync(corpus).filter((name) => /\.(xm|mod)$/i.test(name)).sort();
  const work = mkdtempSync(join(tmpdir(), "web-test-xm-"));
  // xm_render stops at the song's end, within its three-hour limit.
  const wholeSong = "10800";
  let bytes = 0;
  try {
    for (const name of files) {
      const module = join(corpus, name);
      const native = spawnSync(linuxXmRender, [module, join(work, "linux.wav"), wholeSong]);
      check(native.status === 0, `Linux xm_render failed on ${name}: ${native.stderr}`);
      const web = spawnSync("node", [join(webBuild, "xm_render.js"), module, join(work, "web.wav"), wholeSong]);
      check(web.status === 0, `xm_render.js failed on ${name}: ${web.stderr}`);
      const [linuxWav, webWav] = [readFileSync(join(work, "linux.wav")), readFileSync(join(work, "web.wav"))];
      check(webWav.equals(linuxWav), `${name}: ${webWav.length} WAV bytes under Node differ from Linux's ${linuxWav.length}`);
      bytes += webWav.length;
    }
    console.log(`  ${files.length} songs, ${bytes} WAV bytes, equal`);
  } finally {
    rmSync(work, {recursive: true, force: true});
  }
}

// The corpus's modules, by name.
const corpusModules = () => readdirSync(corpus).filter((name) => /\.xm$/i.test(name)).sort();

const playerState = (page) => page.evaluate(() => ({...window.playerState}));

// player.html: two corpus files with a text file named .xm between them, through the file input.
async function testPlayer(browser, origin) {
  const [first, second] = corpusModules();
  const work = mkdtempSync(join(tmpdir(), "web-test-player-"));
  const notModule = join(work, "notes.xm");
  writeFileSync(notModule, "These are notes about a song, not a module.\n");
  const page = await browser.newPage();
  try {
    await page.setViewport({width: 1000, height: 760});
    await page.goto(`${origin}/player.html`);
    const input = await page.$("#files");
    await input.uploadFile(join(corpus, first), notModule, join(corpus, second));
    await waitInPage(page, () => window.playerState.index === 0 && window.playerState.lengthSeconds > 0, 20,
                     "the first file read");
    // Sound starts with a click.
    await page.click("#play");
    await waitInPage(page, () => window.playerState.seconds > 1.5 && window.playerState.soundPeak > 0, 20,
                     "a second and a half of sound that is not silence");
    let state = await playerState(page);
    console.log(`  ${first}: "${state.title}", ${state.lengthSeconds.toFixed(1)} s; at ${state.seconds.toFixed(2)} s, ` +
                `order ${state.order} row ${state.row}, loudest sample ${state.soundPeak}`);

    // Pause holds the position.
    await page.click("#play");
    await pause(300);
    const held = (await playerState(page)).seconds;
    await pause(700);
    state = await playerState(page);
    check(!state.playing && state.seconds === held, `paused at ${held} s, the position moved to ${state.seconds} s`);

    // The seek bar, while paused: the position lands on the second asked for.
    const target = Math.round(Math.min(20, state.lengthSeconds / 2) * 100) / 100;
    await page.evaluate((t) => {
      const bar = document.getElementById("seek");
      bar.value = String(t);
      bar.dispatchEvent(new Event("input"));
      bar.dispatchEvent(new Event("change"));
    }, target);
    await waitInPage(page, (t) => Math.abs(window.playerState.seconds - t) < 1 / 44100, 10, `the position at ${target} s`,
                     target);
    await page.click("#play");
    await waitInPage(page, (t) => window.playerState.seconds > t + 0.5, 10, "playing on after the seek", target);

    // The keys: + raises the gain a decibel, n goes to the next file, which is no module: its message, then
    // the file after it plays.
    await page.keyboard.press("+");
    check(await page.$eval("#gain-text", (o) => o.value) === "+1 dB", "+ did not raise the gain to +1 dB");
    const peakBefore = (await playerState(page)).soundPeak;
    await page.keyboard.press("n");
    await waitInPage(page, () => window.playerState.index === 2 && window.playerState.playing, 10, "the third file");
    check(await page.$eval("#message", (box) => !box.hidden && box.textContent.includes("notes.xm")),
          "no message in the page for notes.xm");
    check((await page.$$eval("#playlist li.bad", (items) => items.map((item) => item.textContent))).join() === "notes.xm",
          "notes.xm is not marked in the list");
    await page.evaluate(() => { window.playerState.soundPeak = 0; });
    await waitInPage(page, () => window.playerState.seconds > 1 && window.playerState.soundPeak > 0, 20,
                     "a second of sound from the third file");
    state = await playerState(page);
    check(state.fileName === second, `playing ${state.fileName} instead of ${second}`);
    console.log(`  message: ${state.message}`);
    console.log(`  ${second}: at ${state.seconds.toFixed(2)} s, loudest sample ${state.soundPeak} (before: ${peakBefore})`);

    // T speeds the tempo up 5 %: the length follows, and t brings it back.
    const ownLength = state.lengthSeconds;
    await page.keyboard.press("T");
    // Ticks are whole frames, so the length is 1 / 1.05 of the module's to within a fraction of a percent.
    await waitInPage(page, (l) => Math.abs(window.playerState.lengthSeconds - l / 1.05) < l / 200, 10,
                     "the length at tempo 1.05", ownLength);
    check((await playerState(page)).choices === "tempo 1.05x", "T does not show tempo 1.05x");
    await page.keyboard.press("t");
    await waitInPage(page, (l) => Math.abs(window.playerState.lengthSeconds - l) < 1e-6, 10, "the module's own length",
                     ownLength);

    // A click on a channel mutes it.
    await page.click("#channels .channel");
    check(await page.$eval("#channels .channel", (button) => button.classList.contains("muted")),
          "channel 1 is not shown muted after a click");
    if (screenshots) await page.screenshot({path: join(screenshots, "web-player.png")});
  } finally {
    await page.close();
    rmSync(work, {recursive: true, force: true});
  }
}

// render_modes under Node against the Linux build's: the mixer's WebAssembly paths in every interpolation.
async function testRenderModes() {
  const files = corpusModules();
  for (const name of files) {
    const module = join(corpus, name);
    const native = spawnSync(linuxRenderModes, [module, "60"], {encoding: "utf8"});
    check(native.status === 0, `Linux render_modes failed on ${name}: ${native.stderr}`);
    const web = spawnSync("node", [join(webBuild, "tests/web/render_modes.js"), module, "60"], {encoding: "utf8"});
    check(web.status === 0, `render_modes.js failed on ${name}: ${web.stderr}`);
    check(web.stdout === native.stdout, `${name}: under Node\n${web.stdout}on Linux\n${native.stdout}`);
  }
  console.log(`  ${files.length} songs, 60 s each, nearest, linear and cubic: equal`);
}

async function main() {
  const port = await freePort();
  const server = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1", "--directory", webBuild],
                       {stdio: "ignore"});
  const profile = mkdtempSync(join(tmpdir(), "web-test-profile-"));
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           `--user-data-dir=${profile}`],
  });
  const origin = `http://127.0.0.1:${port}`;
  try {
    // The server takes a moment to listen.
    for (let i = 0; i < 50; ++i) {
      try { await fetch(`${origin}/intro.html`); break; } catch { await new Promise((r) => setTimeout(r, 100)); }
    }
    await run(`intro.html?record=${recordSeconds} equals the Linux recording`, () => testRecording(browser, origin));
    await run("the live intro.html: picture, worklet sound, Escape, again", () => testLive(browser, origin));
    if (existsSync(corpus)) await run("player.html: play, pause, seek, a file that is no module, the next file", () => testPlayer(browser, origin));
    else console.log(`SKIP player.html: no corpus at ${corpus}`);
  } finally {
    await browser.close();
    server.kill();
    rmSync(profile, {recursive: true, force: true});
  }
  if (existsSync(corpus)) {
    await run("xm_render.js under Node equals Linux's xm_render", testXmRender);
    await run("render_modes.js under Node equals Linux's render_modes", testRenderModes);
  } else {
    console.log(`SKIP xm_render.js and render_modes.js: no corpus at ${corpus}`);
  }
  const passed = results.filter(Boolean).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

main();
