// The XM player's playback inside the audio worklet: its own instance of player_engine.wasm (sent by the
// page, compiled here at once) plays the file the page opens, a quantum at a time, apart from the page's main
// thread, and reports the position and the channels' levels about thirty times a second.
// standalone_imports.js is loaded into the worklet first.
"use strict";

const reportsPerSecond = 30;

class XmPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.engine = null;
    this.module = 0;
    this.player = 0;
    this.channels = 0;
    this.id = 0; // the page's number for the file open, in every report
    this.playing = false;
    this.framesPlayed = 0;
    this.peak = 0; // the loudest sample since the last report
    this.sinceReport = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    try {
      const engine = this.engine;
      if (message.command === "engine") {
        this.engine = instantiateStandalone(new WebAssembly.Module(message.bytes));
      } else if (message.command === "open") {
        this.open(message);
      } else if (message.command === "close") {
        this.close();
      } else if (!engine || !this.player) {
        return;
      } else if (message.command === "play") {
        this.playing = true;
      } else if (message.command === "pause") {
        this.playing = false;
        this.report();
      } else if (message.command === "seek") {
        const result = engine.playerSeekFrame(this.player, message.seconds * sampleRate);
        this.report();
        if (result !== 0) this.finish();
      } else if (message.command === "order") {
        const result = engine.txmSeekOrder(this.player, message.order);
        this.report();
        if (result !== 0) this.finish();
      } else if (message.command === "mute") {
        engine.txmSetChannelMuted(this.player, message.channel, message.muted ? 1 : 0);
      } else if (message.command === "gain") {
        engine.txmSetGain(this.player, message.decibels);
      } else if (message.command === "sound") {
        this.applySound(message.sound);
      }
    } catch (error) {
      this.playing = false;
      this.port.postMessage({error: String(error)});
    }
  }

  // Plays message.bytes from the start (or waits for "play"), with the page's mutes and gain; the page has
  // already found it to be a module.
  open(message) {
    this.close();
    const engine = this.engine;
    const bytes = new Uint8Array(message.bytes);
    const at = engine.malloc(bytes.length);
    new Uint8Array(engine.memory.buffer, at, bytes.length).set(bytes);
    this.module = engine.playerLoad(at, bytes.length);
    engine.free(at);
    if (this.module) this.player = engine.playerCreate(this.module, sampleRate);
    if (!this.player) {
      this.close();
      this.port.postMessage({opened: message.id, error: "the worklet cannot play it"});
      return;
    }
    this.id = message.id;
    engine.playerInfo(this.module);
    this.channels = engine.playerChannels();
    message.muted.forEach((channel) => engine.txmSetChannelMuted(this.player, channel, 1));
    engine.txmSetGain(this.player, message.decibels);
    this.applySound(message.sound);
    this.playing = message.play;
    this.framesPlayed = 0;
    this.port.postMessage({opened: message.id});
    this.report();
  }

  // Interpolation, stereo separation, tempo and pitch; the length follows the tempo.
  applySound(sound) {
    const engine = this.engine;
    engine.txmSetInterpolation(this.player, sound.interpolation);
    engine.txmSetStereoSeparation(this.player, sound.stereoPercent);
    engine.txmSetTempoFactor(this.player, sound.tempoFactor);
    engine.txmSetPitchCents(this.player, sound.pitchCents);
    this.port.postMessage({id: this.id, lengthSeconds: engine.playerPlayerLengthFrames(this.player) / sampleRate});
  }

  close() {
    this.playing = false;
    if (this.player) this.engine.txmFreePlayer(this.player);
    if (this.module) this.engine.txmFreeModule(this.module);
    this.player = 0;
    this.module = 0;
  }

  // The song has played to its end (or a seek went past it): the page moves on.
  finish() {
    this.playing = false;
    this.port.postMessage({ended: true});
  }

  report() {
    const at = this.engine.playerState(this.player, this.channels);
    const state = new Float64Array(this.engine.memory.buffer, at, 6 + 2 * this.channels);
    const levels = [], silenced = [];
    for (let c = 0; c < this.channels; ++c) {
      levels.push(state[6 + 2 * c]);
      silenced.push(state[7 + 2 * c] !== 0);
    }
    this.port.postMessage({
      id: this.id,
      position: {frame: state[0], seconds: state[1], order: state[2], pattern: state[3], row: state[4]},
      levels, silenced, playing: this.playing, framesPlayed: this.framesPlayed, peak: this.peak,
    });
    this.peak = 0;
    this.sinceReport = 0;
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (!this.playing) return true;
    const frames = left.length;
    let got = 0;
    try {
      const at = this.engine.playerBuffer(frames);
      got = Math.max(this.engine.txmRender(this.player, at, frames), 0);
      const samples = new Int16Array(this.engine.memory.buffer, at, 2 * got);
      for (let i = 0; i < got; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
        this.peak = Math.max(this.peak, Math.abs(samples[2 * i]), Math.abs(samples[2 * i + 1]));
      }
    } catch (error) {
      this.playing = false;
      this.port.postMessage({error: String(error)});
      return true;
    }
    this.framesPlayed += got;
    this.sinceReport += got;
    if (got < frames) {
      this.report();
      this.finish();
    } else if (this.sinceReport >= sampleRate / reportsPerSecond) {
      this.report();
    }
    return true;
  }
}

registerProcessor("xm-player", XmPlayer);
