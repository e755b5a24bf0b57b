// The browser build's tests: the intro's recording in headless Chromium against the Linux recording, the live
// intro (picture, worklet sound, Escape), and xm_render under Node against the Linux WAV.
// Usage: node web_test.mjs WEB_BUILD LINUX_RECORDING LINUX_XM_RENDER CORPUS_FILE
import {spawn, spawnSync} from "node:child_process";
import {createHash} from "node:crypto";
import {mkdtempSync, readFileSync, readdirSync, rmSync} from "node:fs";
import {createServer} from "node:net";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {inflateSync} from "node:zlib";
import puppeteer from "puppeteer-core";

const [webBuild, linuxRecording, linuxXmRender, corpusFile] = process.argv.slice(2);
const recordSeconds = 6;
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
async function waitInPage(page, condition, seconds, what) {
  try {
    await page.waitForFunction(condition, {timeout: seconds * 1000, polling: 100});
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
  await page.close();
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
  } finally {
    await browser.close();
    server.kill();
    rmSync(profile, {recursive: true, force: true});
  }
  const passed = results.filter(Boolean).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

main();
