// The intro's music inside the audio worklet: an engine instance of its own (intro_music.wasm, sent by the page
// and compiled here at once), rendering each quantum as it is asked for, apart from the page's busy main thread.
// standalone_imports.js is loaded into the worklet first.
"use strict";

class IntroMusic extends AudioWorkletProcessor {
  constructor() {
    super();
    this.engine = null;
    this.playing = false;
    this.framesPlayed = 0;
    this.peak = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    try {
      if (message.command === "load") {
        this.engine = instantiateStandalone(new WebAssembly.Module(message.bytes));
      } else if (message.command === "start" && this.engine) {
        this.engine.introMusicStop();
        this.playing = this.engine.introMusicStart() === 1;
        this.framesPlayed = 0;
        this.peak = 0;
      } else if (message.command === "stop" && this.engine) {
        this.playing = false;
        this.engine.introMusicStop();
      }
    } catch (error) {
      this.port.postMessage({error: String(error)});
    }
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (!this.playing) return true;
    const frames = left.length;
    let at = 0;
    try {
      at = this.engine.introMusicRender(frames);
    } catch (error) {
      this.playing = false;
      this.port.postMessage({error: String(error)});
      return true;
    }
    const samples = new Int16Array(this.engine.memory.buffer, at, 2 * frames);
    for (let i = 0; i < frames; ++i) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
      this.peak = Math.max(this.peak, Math.abs(samples[2 * i]), Math.abs(samples[2 * i + 1]));
    }
    this.framesPlayed += frames;
    // About sixteen reports a second: what was played and its loudest sample.
    if (this.framesPlayed % 2048 < frames) this.port.postMessage({frames: this.framesPlayed, peak: this.peak});
    return true;
  }
}

registerProcessor("intro-music", IntroMusic);
