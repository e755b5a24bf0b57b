// The browser build's speed: each corpus song rendered whole by xm_render compiled to WebAssembly (under Node)
// and natively, and the ratio of the total times. A run of 1 ms of the same song is taken off each time, so the
// start-up (Node's, the module's load) stays out of it; each time is the best of three.
// Usage: node bench/web_render_ratio.mjs NATIVE_XM_RENDER WEB_XM_RENDER_JS CORPUS_DIR
import {spawnSync} from "node:child_process";
import {mkdtempSync, readdirSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";

const [native, web, corpus] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), "web-render-ratio-"));
const wholeSong = "10800"; // xm_render stops at the song's end, within its three-hour limit

function seconds(command, args) {
  let best = Infinity;
  for (let i = 0; i < 3; ++i) {
    const started = process.hrtime.bigint();
    const run = spawnSync(command, args, {stdio: "ignore"});
    if (run.status !== 0) throw new Error(`${command} ${args.join(" ")} failed`);
    best = Math.min(best, Number(process.hrtime.bigint() - started) / 1e9);
  }
  return best;
}

function renderTime(program, module) {
  const [command, prefix] = program.endsWith(".js") ? ["node", [program]] : [program, []];
  const out = join(work, "out.wav");
  return Math.max(0, seconds(command, [...prefix, module, out, wholeSong]) - seconds(command, [...prefix, module, out, "0.001"]));
}

let nativeTotal = 0, webTotal = 0;
try {
  for (const name of readdirSync(corpus).filter((file) => /\.(xm|mod)$/i.test(file)).sort()) {
    const module = join(corpus, name);
    const [n, w] = [renderTime(native, module), renderTime(web, module)];
    nativeTotal += n;
    webTotal += w;
    console.log(`${name.padEnd(56)} native ${n.toFixed(3)} s  wasm ${w.toFixed(3)} s`);
  }
} finally {
  rmSync(work, {recursive: true, force: true});
}
console.log(`whole corpus: native ${nativeTotal.toFixed(2)} s, WebAssembly ${webTotal.toFixed(2)} s, ` +
            `WebAssembly/native ${(webTotal / nativeTotal).toFixed(2)}`);
