// The imports a standalone WebAssembly file of ours (intro_music.wasm, player_engine.wasm) asks for, for the
// pages and their audio worklets alike: it asks only for a few system calls, none of which matters to a
// render, so each gets a stand-in that answers "done" (fd_write also reports every byte written), except the
// end of the program, which stops the engine for good.
"use strict";

globalThis.standInImports = (module, memory) => {
  const imports = {};
  const writeAll = (fd, iov, count, written) => {
    const view = new DataView(memory().buffer);
    let total = 0;
    for (let i = 0; i < count; ++i) total += view.getUint32(iov + 8 * i + 4, true);
    view.setUint32(written, total, true);
    return 0;
  };
  const exit = (code) => {
    throw new Error(`the engine stopped with code ${code}`);
  };
  for (const entry of WebAssembly.Module.imports(module)) {
    if (entry.kind !== "function") continue;
    imports[entry.module] = imports[entry.module] || {};
    imports[entry.module][entry.name] = {fd_write: writeAll, proc_exit: exit}[entry.name] || (() => 0);
  }
  return imports;
};

// An instance of a standalone WebAssembly file's compiled module, initialised; its exports.
globalThis.instantiateStandalone = (module) => {
  let instance = null;
  instance = new WebAssembly.Instance(module, standInImports(module, () => instance.exports.memory));
  instance.exports._initialize();
  return instance.exports;
};
