// The page's file system is in memory, and what reaches IndexedDB is whatever it holds when
// FS.syncfs copies it. Each sync or delete of the store's files asks for one copy, made after the
// frame's work is done: the copy then holds the whole commit. Copies never overlap: one asked for
// while another runs follows it.
#include "platform/store/store_sync_web.h"

#include <emscripten/emscripten.h>

#include "platform/store/copy_on_sync.h"

namespace nm {

namespace {

bool copyQueued = false, copying = false, copyAgain = false;

void startCopy(void*) {
  copyQueued = false;
  if (copying) {
    copyAgain = true;
    return;
  }
  copying = true;
  EM_ASM({
    const started = performance.now();
    FS.syncfs(false, function(err) {
      if (err) console.error("nearmiss: the save file could not be copied to IndexedDB: " + err);
      Module.storeCopies = (Module.storeCopies || 0) + (err ? 0 : 1);
      Module.storeLastCopyMs = performance.now() - started;
      Module["_nearmissStoreCopied"]();
    });
  });
}

void askForCopy() {
  if (copyQueued) return;
  copyQueued = true;
  emscripten_async_call(startCopy, nullptr, 0);  // after the current frame
}

}  // namespace

bool installBrowserStoreSync() { return installCopyOnSync(askForCopy); }

}  // namespace nm

extern "C" EMSCRIPTEN_KEEPALIVE void nearmissStoreCopied() {
  nm::copying = false;
  if (nm::copyAgain) {
    nm::copyAgain = false;
    nm::askForCopy();
  }
}
