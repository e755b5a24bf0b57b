// The page around the intro's WebAssembly (intro.js): starts it after a click or key (or at once to record
// with ?record=SECONDS), runs its music in an audio worklet, shows when it ended, and hands a recording to a test
// as window.introRecording.
"use strict";

const screen = document.getElementById("screen");
const startOverlay = document.getElementById("start");
const endedOverlay = document.getElementById("ended");
const statusLine = document.getElementById("status");
const recordText = new URLSearchParams(location.search).get("record");
const musicRate = 32000;

let running = false;
let music = null; // {context, node} once the worklet is up

// What the page measures of a live run: composition time per frame, and what the worklet played.
window.introStats = {framesComposed: 0, composeMsTotal: 0, composeMsMax: 0, firstFrameAt: 0, lastFrameAt: 0,
                     recent: [], soundFrames: 0, soundPeak: 0};
const recentFramesKept = 1000; // [shown at, composing took] of the latest frames

function say(text) {
  statusLine.textContent = text;
}

// The recorder's frames, in 5-6-5 as composed, widened to RGB only when asked for.
const recordedFrames = [];
function widenFrame(pixels) {
  const rgb = new Uint8Array(pixels.length * 3);
  for (let i = 0; i < pixels.length; ++i) {
    const value = pixels[i];
    const red = value >> 11, green = (value >> 5) & 63, blue = value & 31;
    rgb[3 * i] = (red << 3) | (red >> 2);
    rgb[3 * i + 1] = (green << 2) | (green >> 4);
    rgb[3 * i + 2] = (blue << 3) | (blue >> 2);
  }
  return rgb;
}

var Module = {
  canvas: screen,
  print: (text) => console.log(text),
  printErr: (text) => {
    console.warn(text);
    if (text.startsWith("intro: ")) say(text.slice(7));
  },
  onRecordedFrame: (pixels) => {
    recordedFrames.push(pixels);
    if (window.introRecording) window.introRecording.frameCount = recordedFrames.length;
  },
  onMusicStart: () => {
    if (music) music.node.port.postMessage({command: "start"});
  },
  onMusicStop: () => {
    if (music) music.node.port.postMessage({command: "stop"});
  },
  onFrameComposed: (milliseconds) => {
    const stats = window.introStats;
    stats.framesComposed += 1;
    stats.lastFrameAt = performance.now();
    if (stats.framesComposed === 1) stats.firstFrameAt = stats.lastFrameAt;
    stats.recent.push([stats.lastFrameAt, milliseconds]);
    if (stats.recent.length > recentFramesKept) stats.recent.shift();
    stats.composeMsTotal += milliseconds;
    stats.composeMsMax = Math.max(stats.composeMsMax, milliseconds);
  },
  onRuntimeInitialized: () => {
    if (recordText !== null) record();
    else showStart();
  },
};

// Runs the intro's main with these arguments to its end; its exit code.
async function runMain(args) {
  const all = ["intro", ...args];
  const argv = Module._malloc(4 * (all.length + 1));
  const strings = all.map((text) => {
    const bytes = new TextEncoder().encode(text + "\0");
    const at = Module._malloc(bytes.length);
    Module.HEAPU8.set(bytes, at);
    return at;
  });
  strings.forEach((at, i) => Module.HEAPU32[(argv >> 2) + i] = at);
  Module.HEAPU32[(argv >> 2) + all.length] = 0;
  try {
    return await Module.ccall("main", "number", ["number", "number"], [all.length, argv], {async: true});
  } finally {
    strings.forEach((at) => Module._free(at));
    Module._free(argv);
  }
}

// ?record=SECONDS: the recorder's simulated clock, frames kept in memory, the WAV in the program's files.
async function record() {
  const seconds = Number(recordText);
  window.introRecording = {
    done: false,
    frameCount: 0,
    exitCode: null,
    frame: (i) => widenFrame(recordedFrames[i - 1]),
    wav: () => Module.FS.readFile("/recording/intro.wav"),
  };
  if (!Number.isInteger(seconds) || seconds < 1 || seconds > 60) {
    say("record= takes a whole number of seconds from 1 to 60");
    window.introRecording.exitCode = 2;
    window.introRecording.done = true;
    return;
  }
  say(`recording ${seconds} s...`);
  const exitCode = await runMain(["--record", "/recording", "--seconds", String(seconds)]);
  window.introRecording.exitCode = exitCode;
  window.introRecording.done = true;
  say(exitCode === 0 ? `recorded ${recordedFrames.length} frames and ${seconds} s of sound` : "the recording failed");
}

// The worklet and its own engine instance, made once in the first click (browsers start sound only then).
async function startMusicWorklet() {
  if (music) {
    await music.context.resume();
    return;
  }
  const context = new AudioContext({sampleRate: musicRate, latencyHint: "playback"});
  const [bytes] = await Promise.all([
    fetch("intro_music.wasm").then((response) => response.arrayBuffer()),
    context.audioWorklet.addModule("standalone_imports.js")
        .then(() => context.audioWorklet.addModule("intro_worklet.js")),
  ]);
  const node = new AudioWorkletNode(context, "intro-music", {numberOfInputs: 0, outputChannelCount: [2]});
  node.port.onmessage = (event) => {
    const report = event.data;
    if (report.error) say("no sound: " + report.error);
    if (report.frames !== undefined) {
      window.introStats.soundFrames = report.frames;
      window.introStats.soundPeak = Math.max(window.introStats.soundPeak, report.peak);
    }
  };
  node.connect(context.destination);
  node.port.postMessage({command: "load", bytes}, [bytes]);
  music = {context, node};
}

async function startIntro() {
  if (running) return;
  running = true;
  startOverlay.hidden = true;
  endedOverlay.hidden = true;
  say("");
  try {
    await startMusicWorklet();
  } catch (error) {
    say("no sound: " + error.message);
  }
  screen.focus();
  const exitCode = await runMain([]);
  running = false;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  endedOverlay.hidden = false;
  const stats = window.introStats;
  if (exitCode !== 0 && statusLine.textContent === "") say(`the intro ended with code ${exitCode}`);
  else if (stats.framesComposed > 0)
    say(`composeFrame: ${(stats.composeMsTotal / stats.framesComposed).toFixed(2)} ms a frame ` +
        `(${stats.framesComposed} frames, ${stats.composeMsMax.toFixed(1)} ms at most)`);
}

function showStart() {
  startOverlay.hidden = false;
  say("");
}

startOverlay.addEventListener("click", startIntro);
document.getElementById("again-button").addEventListener("click", startIntro);
document.getElementById("fullscreen-button").addEventListener("click", () => {
  const stage = document.getElementById("stage");
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen().catch((error) => say("no full screen: " + error.message));
});
document.addEventListener("keydown", (event) => {
  if (running) {
    // Our key code for Escape is the browser's (0x1B); the intro answers no other key.
    Module._pageKeyDown(event.keyCode);
    event.preventDefault();
  } else if (!startOverlay.hidden && !event.repeat) {
    startIntro();
  }
});
