// SQLite syncs its files at every commit (the journal, then the database; then it deletes the
// journal). The page's file system is in memory, and what reaches IndexedDB is whatever it holds
// when FS.syncfs copies it, so a wrapper around SQLite's own file system notes each sync and delete
// and has one copy made after the frame's work is done: the copy then holds the whole commit.
// Copies never overlap: one asked for while another runs follows it.
#include "platform/store/store_sync_web.h"

#include <emscripten/emscripten.h>
#include <sqlite3.h>

#include <cstring>

namespace nm {

namespace {

sqlite3_vfs* inner = nullptr;
sqlite3_vfs outer;
sqlite3_io_methods methods;

struct File {
  sqlite3_file base;
  sqlite3_file* real;  // the inner file system's file, in the same allocation, after this
};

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

File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int fClose(sqlite3_file* f) {
  const int rc = file(f)->real->pMethods->xClose(file(f)->real);
  return rc;
}
int fRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  return file(f)->real->pMethods->xRead(file(f)->real, out, n, at);
}
int fWrite(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
  return file(f)->real->pMethods->xWrite(file(f)->real, in, n, at);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) { return file(f)->real->pMethods->xTruncate(file(f)->real, size); }
int fSync(sqlite3_file* f, int flags) {
  const int rc = file(f)->real->pMethods->xSync(file(f)->real, flags);
  if (rc == SQLITE_OK) askForCopy();
  return rc;
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) { return file(f)->real->pMethods->xFileSize(file(f)->real, size); }
int fLock(sqlite3_file* f, int level) { return file(f)->real->pMethods->xLock(file(f)->real, level); }
int fUnlock(sqlite3_file* f, int level) { return file(f)->real->pMethods->xUnlock(file(f)->real, level); }
int fCheckReservedLock(sqlite3_file* f, int* out) {
  return file(f)->real->pMethods->xCheckReservedLock(file(f)->real, out);
}
int fFileControl(sqlite3_file* f, int op, void* arg) {
  return file(f)->real->pMethods->xFileControl(file(f)->real, op, arg);
}
int fSectorSize(sqlite3_file* f) { return file(f)->real->pMethods->xSectorSize(file(f)->real); }
int fDeviceCharacteristics(sqlite3_file* f) {
  return file(f)->real->pMethods->xDeviceCharacteristics(file(f)->real);
}

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* w = file(f);
  w->real = reinterpret_cast<sqlite3_file*>(w + 1);
  std::memset(w->real, 0, static_cast<size_t>(inner->szOsFile));
  const int rc = inner->xOpen(inner, name, w->real, flags, outFlags);
  // Version 1 methods: no shared memory, so no write-ahead log; the store uses a rollback journal.
  w->base.pMethods = w->real->pMethods ? &methods : nullptr;
  return rc;
}

int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
  const int rc = inner->xDelete(inner, name, syncDir);
  if (rc == SQLITE_OK) askForCopy();
  return rc;
}
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return inner->xAccess(inner, name, flags, out); }
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return inner->xFullPathname(inner, name, n, out);
}

}  // namespace

bool installBrowserStoreSync() {
  if (inner) return true;
  sqlite3_vfs* found = sqlite3_vfs_find(nullptr);
  if (!found) return false;
  methods = {};
  methods.iVersion = 1;
  methods.xClose = fClose;
  methods.xRead = fRead;
  methods.xWrite = fWrite;
  methods.xTruncate = fTruncate;
  methods.xSync = fSync;
  methods.xFileSize = fFileSize;
  methods.xLock = fLock;
  methods.xUnlock = fUnlock;
  methods.xCheckReservedLock = fCheckReservedLock;
  methods.xFileControl = fFileControl;
  methods.xSectorSize = fSectorSize;
  methods.xDeviceCharacteristics = fDeviceCharacteristics;
  outer = *found;  // randomness, sleep, time and the rest are the inner file system's
  outer.iVersion = 1;
  outer.zName = "nearmiss-idb";
  outer.pNext = nullptr;
  outer.szOsFile = static_cast<int>(sizeof(File)) + found->szOsFile;
  outer.xOpen = vOpen;
  outer.xDelete = vDelete;
  outer.xAccess = vAccess;
  outer.xFullPathname = vFullPathname;
  inner = found;
  if (sqlite3_vfs_register(&outer, 1) != SQLITE_OK) {
    inner = nullptr;
    return false;
  }
  return true;
}

}  // namespace nm

extern "C" EMSCRIPTEN_KEEPALIVE void nearmissStoreCopied() {
  nm::copying = false;
  if (nm::copyAgain) {
    nm::copyAgain = false;
    nm::askForCopy();
  }
}
