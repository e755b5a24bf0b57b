// The XM player page: the list of opened or dropped files, played in order in an audio worklet that runs the
// library (player_worklet.js); this page's own instance of the library reads each file first (a file that is
// not a module gets a message and the list goes on) and shows its title, length and pattern rows. A test
// reads window.playerState.
"use strict";

const rate = 44100;
const seekStepSeconds = 10; // as xmplay's arrow keys, and its [ and ]
const fineSeekSeconds = 1;
const gainStep = 1;
const [lowestGain, highestGain] = [-60, 24];
const patternRowsAround = 8; // rows shown above and below the playing one
const cellWidth = 14; // "C-4 01 40 A0F" and a space

const $ = (id) => document.getElementById(id);
const filesInput = $("files"), playButton = $("play"), seekBar = $("seek"), gainBar = $("gain");
const channelBox = $("channels"), patternView = $("pattern"), playlistView = $("playlist"), messageBox = $("message");

let engine = null; // this page's instance: reading files
let engineModule = null; // compiled once, also sent to the worklet
let audio = null; // {context, node} once a click or key has allowed sound
const list = []; // {file, name, bad}
let current = null; // the open entry: {index, id, module, bytes, title, channels, orders, lengthSeconds}
let openCount = 0;
let playing = false;
let seeking = false; // the seek bar is being dragged
let gainDecibels = 0;
const muted = new Set();
// xmplay's sound choices and their key steps.
const sound = {interpolation: 1, stereoPercent: 100, tempoFactor: 1, pitchCents: 0};
const interpolationNames = ["nearest", "linear", "cubic"];
const [stereoStep, tempoStep, pitchStep] = [25, 0.05, 100];
let looping = false;
let firstChannel = 0;
let shownPattern = {pattern: -1, row: -1};

window.playerState = {index: -1, fileName: "", title: "", playing: false, seconds: 0, lengthSeconds: 0, order: 0,
                      row: 0, pattern: 0, framesPlayed: 0, soundPeak: 0, message: "", reports: 0, choices: ""};

function showMessage(text) {
  messageBox.textContent = text;
  messageBox.hidden = text === "";
  window.playerState.message = text;
}

function clock(seconds, tenths) {
  const whole = Math.max(0, seconds);
  const minutes = Math.floor(whole / 60);
  const rest = whole - 60 * minutes;
  return `${minutes}:${(tenths ? rest.toFixed(1) : Math.floor(rest).toString()).padStart(tenths ? 4 : 2, "0")}`;
}

// Names and titles may hold any bytes: only printable ASCII is shown as it is.
function printable(text) {
  return text.replace(/[^\x20-\x7e]/g, "?");
}

async function loadEngine() {
  if (!engineModule) engineModule = await WebAssembly.compileStreaming(fetch("player_engine.wasm"));
  if (!engine) engine = instantiateStandalone(engineModule);
}

function cString(at) {
  const bytes = new Uint8Array(engine.memory.buffer, at);
  return new TextDecoder("latin1").decode(bytes.subarray(0, bytes.indexOf(0)));
}

// The sound starts only from a click or key: the context, the worklet and its engine, made once.
async function startAudio() {
  if (audio) {
    await audio.context.resume();
    return;
  }
  const context = new AudioContext({sampleRate: rate, latencyHint: "playback"});
  audio = {context, node: null};
  await loadEngine();
  await context.audioWorklet.addModule("standalone_imports.js");
  await context.audioWorklet.addModule("player_worklet.js");
  const node = new AudioWorkletNode(context, "xm-player", {numberOfInputs: 0, outputChannelCount: [2]});
  node.port.onmessage = (event) => receive(event.data);
  node.connect(context.destination);
  const bytes = await (await fetch("player_engine.wasm")).arrayBuffer();
  node.port.postMessage({command: "engine", bytes}, [bytes]);
  audio.node = node;
  if (current) sendOpen(false);
  await context.resume();
}

function post(message) {
  if (audio && audio.node) audio.node.port.postMessage(message);
}

function sendOpen(play) {
  const bytes = current.bytes.slice(0);
  post({command: "open", id: current.id, bytes, play, muted: [...muted], decibels: gainDecibels, sound}, [bytes]);
}

function addFiles(files) {
  const first = list.length;
  for (const file of files) list.push({file, name: file.name, bad: false});
  showMessage("");
  drawList();
  // With nothing open, the first new file: it plays at once once a click or key has allowed sound.
  if (files.length > 0 && !current) openEntry(first, audio !== null);
}

function closeCurrent() {
  if (current && current.module) engine.txmFreeModule(current.module);
  current = null;
}

// Opens list entry `index` (or the first good one after it): read here, then played in the worklet.
async function openEntry(index, play) {
  await loadEngine();
  const id = ++openCount;
  for (; index >= 0 && index < list.length; ++index) {
    const entry = list[index];
    const bytes = await entry.file.arrayBuffer();
    if (id !== openCount) return; // another file was asked for meanwhile
    const at = engine.malloc(Math.max(bytes.byteLength, 1));
    new Uint8Array(engine.memory.buffer, at, bytes.byteLength).set(new Uint8Array(bytes));
    const module = engine.playerLoad(at, bytes.byteLength);
    engine.free(at);
    if (!module) {
      entry.bad = true;
      showMessage(`${printable(entry.name)} is not a module this player can play: ${engine.playerLoadError() ? cString(engine.playerLoadError()) : "unknown error"}`);
      drawList();
      continue;
    }
    closeCurrent();
    engine.playerInfo(module);
    current = {index, id, module, bytes, title: printable(cString(engine.playerTitle())),
               channels: engine.playerChannels(), orders: engine.playerOrders(),
               lengthSeconds: engine.playerLengthFrames(module, rate) / rate};
    firstChannel = 0;
    shownPattern = {pattern: -1, row: -1};
    for (const channel of [...muted]) if (channel >= current.channels) muted.delete(channel);
    drawSong();
    drawList();
    setPlaying(play && audio !== null);
    if (audio && audio.node) sendOpen(playing);
    return;
  }
  // Past the end of the list: nothing plays.
  closeCurrent();
  setPlaying(false);
  post({command: "close"});
  drawSong();
  drawList();
}

function setPlaying(value) {
  playing = value;
  playButton.textContent = playing ? "Pause" : "Play";
  window.playerState.playing = playing;
}

async function togglePlay() {
  if (!current) {
    if (list.length > 0) openEntry(0, false);
    return;
  }
  if (playing) {
    setPlaying(false);
    post({command: "pause"});
    return;
  }
  await startAudio();
  setPlaying(true);
  post({command: "play"});
}

function stop() {
  if (!current) return;
  setPlaying(false);
  post({command: "pause"});
  post({command: "seek", seconds: 0});
}

function step(direction) {
  if (list.length === 0) return;
  const from = current ? current.index : -1;
  const index = Math.min(Math.max(from + direction, 0), list.length - 1);
  if (index !== from) openEntry(index, playing);
}

function seekTo(seconds) {
  if (!current) return;
  post({command: "seek", seconds: Math.max(0, seconds)});
}

function setGain(decibels) {
  gainDecibels = Math.min(Math.max(decibels, lowestGain), highestGain);
  gainBar.value = String(gainDecibels);
  $("gain-text").value = `${gainDecibels > 0 ? "+" : ""}${gainDecibels} dB`;
  post({command: "gain", decibels: gainDecibels});
}

function changeSound(change) {
  change();
  sound.stereoPercent = Math.min(Math.max(sound.stereoPercent, 0), 200);
  // Whole steps of 5 % from 1, so that stepping back and forth lands on 1 exactly.
  sound.tempoFactor = Math.min(Math.max(Math.round(sound.tempoFactor / tempoStep) * tempoStep, 0.25), 4);
  if (Math.abs(sound.tempoFactor - 1) < tempoStep / 2) sound.tempoFactor = 1;
  sound.pitchCents = Math.min(Math.max(sound.pitchCents, -1200), 1200);
  post({command: "sound", sound});
  drawChoices();
}

// The choices that differ from the module's own sound, and the loop.
function drawChoices() {
  const parts = [];
  if (sound.interpolation !== 1) parts.push(interpolationNames[sound.interpolation]);
  if (sound.stereoPercent !== 100) parts.push(`stereo ${sound.stereoPercent}%`);
  if (sound.tempoFactor !== 1) parts.push(`tempo ${sound.tempoFactor.toFixed(2)}x`);
  if (sound.pitchCents !== 0) parts.push(`pitch ${sound.pitchCents > 0 ? "+" : ""}${sound.pitchCents}c`);
  if (looping) parts.push("loop");
  $("choices").textContent = parts.join("  ");
  window.playerState.choices = parts.join("  ");
}

function toggleChannel(channel) {
  if (!current || channel >= current.channels) return;
  const mute = !muted.has(channel);
  if (mute) muted.add(channel);
  else muted.delete(channel);
  post({command: "mute", channel, muted: mute});
  channelBox.children[channel].classList.toggle("muted", mute);
}

function visibleChannels() {
  const probe = document.createElement("span");
  probe.textContent = "0".repeat(cellWidth);
  patternView.appendChild(probe);
  const width = probe.getBoundingClientRect().width || 1;
  probe.remove();
  return Math.max(1, Math.floor((patternView.clientWidth - width / cellWidth * 4) / width));
}

function scroll(direction) {
  if (!current) return;
  const most = Math.max(0, current.channels - visibleChannels());
  firstChannel = Math.min(Math.max(firstChannel + direction, 0), most);
  shownPattern = {pattern: -1, row: -1};
  drawPattern(window.playerState.pattern, window.playerState.row);
}

// ---- Drawing ----

function drawList() {
  playlistView.replaceChildren(...list.map((entry, i) => {
    const item = document.createElement("li");
    item.textContent = printable(entry.name);
    item.classList.toggle("playing", current !== null && current.index === i);
    item.classList.toggle("bad", entry.bad);
    item.addEventListener("click", () => openEntry(i, playing));
    return item;
  }));
}

function drawSong() {
  const state = window.playerState;
  state.index = current ? current.index : -1;
  state.fileName = current ? list[current.index].name : "";
  state.title = current ? current.title : "";
  state.lengthSeconds = current ? current.lengthSeconds : 0;
  state.seconds = 0;
  $("title").textContent = current ? `${printable(state.fileName)}${current.title ? " — " + current.title : ""}` +
                                     ` (${current.index + 1}/${list.length})` : "Open or drop XM or MOD files to play them.";
  $("length").textContent = clock(state.lengthSeconds, false);
  $("time").textContent = clock(0, true);
  $("order-row").textContent = "";
  seekBar.max = String(state.lengthSeconds);
  seekBar.value = "0";
  channelBox.replaceChildren();
  patternView.textContent = "";
  if (!current) return;
  for (let c = 0; c < current.channels; ++c) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "channel";
    button.title = `Channel ${c + 1}: click to mute or unmute`;
    button.innerHTML = '<span class="bar"></span><span class="number"></span>';
    button.lastChild.textContent = String(c + 1);
    button.classList.toggle("muted", muted.has(c));
    button.addEventListener("click", () => toggleChannel(c));
    channelBox.appendChild(button);
  }
  drawPattern(engine.playerOrderPattern(current.module, 0), 0);
}

const noteNames = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"];
const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, "0");

function cellText(cell) {
  const [note, instrument, volume, effect, parameter] = cell;
  const noteText = note === 97 ? "===" : note >= 1 && note <= 96 ? noteNames[(note - 1) % 12] + Math.floor((note - 1) / 12) : "...";
  const volumeText = volume >= 0x10 && volume <= 0x50 ? hex(volume - 0x10, 2)
                     : volume >= 0x60 ? "-+DUSVPLRM"[(volume - 0x60) >> 4] + hex(volume & 15, 1) : "..";
  const effectText = effect === 0 && parameter === 0 ? "..."
                     : (effect < 10 ? String(effect) : effect < 36 ? String.fromCharCode(55 + effect) : "?") + hex(parameter, 2);
  return `${noteText} ${instrument ? hex(instrument, 2) : ".."} ${volumeText} ${effectText}`;
}

function drawPattern(pattern, row) {
  if (!current || pattern < 0 || (shownPattern.pattern === pattern && shownPattern.row === row)) return;
  shownPattern = {pattern, row};
  const rows = engine.playerPatternRows(current.module, pattern);
  const shown = Math.min(visibleChannels(), current.channels - firstChannel);
  const lines = [];
  for (let r = row - patternRowsAround; r <= row + patternRowsAround; ++r) {
    if (r < 0 || r >= rows) {
      lines.push(document.createTextNode("\n"));
      continue;
    }
    const at = engine.playerPatternRow(current.module, pattern, r, current.channels);
    const bytes = new Uint8Array(engine.memory.buffer, at, 5 * current.channels);
    let text = "";
    for (let c = firstChannel; c < firstChannel + shown; ++c) text += cellText(bytes.subarray(5 * c, 5 * c + 5)) + " ";
    const line = document.createElement("span");
    const number = document.createElement("span");
    number.className = "number";
    number.textContent = hex(r, 2) + " ";
    line.append(number, text);
    if (r === row) line.className = "current";
    lines.push(line, document.createTextNode("\n"));
  }
  patternView.replaceChildren(...lines);
}

// ---- The worklet's reports ----

function receive(report) {
  const state = window.playerState;
  if (report.error) showMessage("no sound: " + report.error);
  if (report.ended) {
    // The song is over: again when looping, else the next file in the list, if any.
    if (current && looping) {
      post({command: "seek", seconds: 0});
      post({command: "play"});
    } else if (current && current.index + 1 < list.length) {
      openEntry(current.index + 1, true);
    } else {
      setPlaying(false);
    }
  }
  if (report.lengthSeconds !== undefined && current && report.id === current.id) {
    current.lengthSeconds = report.lengthSeconds;
    window.playerState.lengthSeconds = report.lengthSeconds;
    $("length").textContent = clock(report.lengthSeconds, false);
    seekBar.max = String(report.lengthSeconds);
  }
  if (!report.position || !current || report.id !== current.id) return;
  state.reports += 1;
  state.seconds = report.position.seconds;
  state.order = report.position.order;
  state.row = report.position.row;
  state.pattern = report.position.pattern;
  state.framesPlayed = report.framesPlayed;
  state.soundPeak = Math.max(state.soundPeak, report.peak);
  $("time").textContent = clock(state.seconds, true);
  $("order-row").textContent = `order ${state.order + 1}/${current.orders} · pattern ${state.pattern} · row ${hex(state.row, 2)}`;
  if (!seeking) seekBar.value = String(state.seconds);
  report.levels.forEach((level, c) => {
    const button = channelBox.children[c];
    // On a square-root scale, so quiet channels still show.
    if (button) button.firstChild.style.height = `${(100 * Math.sqrt(level / 255)).toFixed(1)}%`;
  });
  drawPattern(state.pattern, state.row);
}

// ---- Controls ----

filesInput.addEventListener("change", () => {
  addFiles([...filesInput.files]);
  filesInput.value = "";
});
$("open").addEventListener("click", () => startAudio().catch((error) => showMessage("no sound: " + error.message)));
playButton.addEventListener("click", () => togglePlay().catch((error) => showMessage("no sound: " + error.message)));
$("next").addEventListener("click", () => step(1));
$("previous").addEventListener("click", () => step(-1));
seekBar.addEventListener("input", () => {
  seeking = true;
  $("time").textContent = clock(Number(seekBar.value), true);
});
seekBar.addEventListener("change", () => {
  seeking = false;
  seekTo(Number(seekBar.value));
});
gainBar.addEventListener("input", () => setGain(Number(gainBar.value)));

document.addEventListener("dragover", (event) => {
  event.preventDefault();
  $("drop").hidden = false;
});
document.addEventListener("dragleave", (event) => {
  if (event.relatedTarget === null) $("drop").hidden = true;
});
document.addEventListener("drop", (event) => {
  event.preventDefault();
  $("drop").hidden = true;
  addFiles([...event.dataTransfer.files]);
});

// xmplay's keys.
document.addEventListener("keydown", (event) => {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const key = event.key;
  const seconds = window.playerState.seconds;
  const actions = {
    " ": () => togglePlay(),
    ArrowRight: () => (seconds + seekStepSeconds < window.playerState.lengthSeconds ? seekTo(seconds + seekStepSeconds) : step(1)),
    ArrowLeft: () => seekTo(seconds - seekStepSeconds),
    "]": () => (seconds + fineSeekSeconds < window.playerState.lengthSeconds ? seekTo(seconds + fineSeekSeconds) : step(1)),
    "[": () => seekTo(seconds - fineSeekSeconds),
    l: () => { looping = !looping; drawChoices(); }, L: () => { looping = !looping; drawChoices(); },
    h: () => { $("keys").hidden = !$("keys").hidden; }, H: () => { $("keys").hidden = !$("keys").hidden; },
    "?": () => { $("keys").hidden = !$("keys").hidden; },
    i: () => changeSound(() => { sound.interpolation = (sound.interpolation + 1) % 3; }),
    I: () => changeSound(() => { sound.interpolation = (sound.interpolation + 1) % 3; }),
    x: () => changeSound(() => { sound.stereoPercent -= stereoStep; }),
    X: () => changeSound(() => { sound.stereoPercent += stereoStep; }),
    t: () => changeSound(() => { sound.tempoFactor -= tempoStep; }),
    T: () => changeSound(() => { sound.tempoFactor += tempoStep; }),
    k: () => changeSound(() => { sound.pitchCents -= pitchStep; }),
    K: () => changeSound(() => { sound.pitchCents += pitchStep; }),
    ArrowUp: () => current && (window.playerState.order + 1 < current.orders ? post({command: "order", order: window.playerState.order + 1}) : step(1)),
    ArrowDown: () => current && post({command: "order", order: Math.max(window.playerState.order - 1, 0)}),
    n: () => step(1), N: () => step(1),
    p: () => step(-1), P: () => step(-1),
    "+": () => setGain(gainDecibels + gainStep), "=": () => setGain(gainDecibels + gainStep),
    "-": () => setGain(gainDecibels - gainStep), _: () => setGain(gainDecibels - gainStep),
    "<": () => scroll(-1), ",": () => scroll(-1),
    ">": () => scroll(1), ".": () => scroll(1),
    q: () => stop(), Q: () => stop(), Escape: () => stop(),
  };
  let action = actions[key];
  // The digits name the channels on show, as xmplay's do.
  if (!action && key.length === 1 && key >= "0" && key <= "9") {
    const column = key === "0" ? 9 : Number(key) - 1;
    action = () => column < visibleChannels() && toggleChannel(firstChannel + column);
  }
  if (!action) return;
  event.preventDefault();
  // Keys are a gesture: the sound may start with them.
  Promise.resolve(audio ? null : startAudio()).then(action).catch((error) => showMessage("no sound: " + error.message));
});

// A clicked button gives the keys back to the page (space would press it again).
document.addEventListener("click", (event) => {
  if (event.target.closest("button")) event.target.closest("button").blur();
});

loadEngine().catch((error) => showMessage("cannot load the player's engine: " + error.message));
