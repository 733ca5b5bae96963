// Runs before the game starts: the save folder lives on the browser's IndexedDB. It is mounted and
// read back first, so the store opens what an earlier visit saved.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/save");
  FS.mount(IDBFS, {}, "/save");
  addRunDependency("save-folder");
  const started = performance.now();
  FS.syncfs(true, function (err) {
    if (err) console.error("nearmiss: the saved game could not be read from IndexedDB: " + err);
    Module.storeLoadMs = performance.now() - started;
    Module.saveFileAtStart = FS.analyzePath("/save/save.db").exists ? FS.readFile("/save/save.db") : null;
    removeRunDependency("save-folder");
  });
});
