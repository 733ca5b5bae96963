// SQLite syncs its files at every commit (the journal, then the database; then it deletes the
// journal). A wrapper around SQLite's own file system passes every call through and, after each
// sync or delete that succeeded, says so: whoever keeps a copy of the files elsewhere then knows
// that a commit (or part of one) is in them.
#include "platform/store/copy_on_sync.h"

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

std::function<void()> onSync;

File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int fClose(sqlite3_file* f) { return file(f)->real->pMethods->xClose(file(f)->real); }
int fRead(sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
  return file(f)->real->pMethods->xRead(file(f)->real, out, n, at);
}
int fWrite(sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
  return file(f)->real->pMethods->xWrite(file(f)->real, in, n, at);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) { return file(f)->real->pMethods->xTruncate(file(f)->real, size); }
int fSync(sqlite3_file* f, int flags) {
  const int rc = file(f)->real->pMethods->xSync(file(f)->real, flags);
  if (rc == SQLITE_OK && onSync) onSync();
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

// Shared memory (a write-ahead log) and memory-mapped reads, where the inner file has them.
const sqlite3_io_methods* realMethods(sqlite3_file* f, int version) {
  const sqlite3_io_methods* m = file(f)->real->pMethods;
  return m->iVersion >= version ? m : nullptr;
}
int fShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  const sqlite3_io_methods* m = realMethods(f, 2);
  return m && m->xShmMap ? m->xShmMap(file(f)->real, region, size, extend, out) : SQLITE_IOERR_SHMMAP;
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
  const sqlite3_io_methods* m = realMethods(f, 2);
  return m && m->xShmLock ? m->xShmLock(file(f)->real, offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}
void fShmBarrier(sqlite3_file* f) {
  const sqlite3_io_methods* m = realMethods(f, 2);
  if (m && m->xShmBarrier) m->xShmBarrier(file(f)->real);
}
int fShmUnmap(sqlite3_file* f, int deleteFlag) {
  const sqlite3_io_methods* m = realMethods(f, 2);
  return m && m->xShmUnmap ? m->xShmUnmap(file(f)->real, deleteFlag) : SQLITE_OK;
}
int fFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  const sqlite3_io_methods* m = realMethods(f, 3);
  if (m && m->xFetch) return m->xFetch(file(f)->real, at, n, out);
  *out = nullptr;  // no mapping: SQLite reads instead
  return SQLITE_OK;
}
int fUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
  const sqlite3_io_methods* m = realMethods(f, 3);
  return m && m->xUnfetch ? m->xUnfetch(file(f)->real, at, p) : SQLITE_OK;
}

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* w = file(f);
  w->real = reinterpret_cast<sqlite3_file*>(w + 1);
  std::memset(w->real, 0, static_cast<size_t>(inner->szOsFile));
  const int rc = inner->xOpen(inner, name, w->real, flags, outFlags);
  w->base.pMethods = w->real->pMethods ? &methods : nullptr;
  return rc;
}

int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
  const int rc = inner->xDelete(inner, name, syncDir);
  if (rc == SQLITE_OK && onSync) onSync();
  return rc;
}
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return inner->xAccess(inner, name, flags, out); }
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return inner->xFullPathname(inner, name, n, out);
}

}  // namespace

bool installCopyOnSync(std::function<void()> afterSync) {
  if (inner) {
    onSync = std::move(afterSync);
    return true;
  }
  sqlite3_vfs* found = sqlite3_vfs_find(nullptr);
  if (!found) return false;
  methods = {};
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
  methods.iVersion = 3;
  methods.xShmMap = fShmMap;
  methods.xShmLock = fShmLock;
  methods.xShmBarrier = fShmBarrier;
  methods.xShmUnmap = fShmUnmap;
  methods.xFetch = fFetch;
  methods.xUnfetch = fUnfetch;
  // Randomness, sleep, time and the rest are the inner file system's; they take no state from
  // the sqlite3_vfs they are called with.
  outer = *found;
  outer.iVersion = found->iVersion;
  outer.zName = "nearmiss-copy-on-sync";
  outer.pNext = nullptr;
  outer.szOsFile = static_cast<int>(sizeof(File)) + found->szOsFile;
  outer.xOpen = vOpen;
  outer.xDelete = vDelete;
  outer.xAccess = vAccess;
  outer.xFullPathname = vFullPathname;
  inner = found;
  onSync = std::move(afterSync);
  if (sqlite3_vfs_register(&outer, 1) != SQLITE_OK) {
    inner = nullptr;
    onSync = nullptr;
    return false;
  }
  return true;
}

}  // namespace nm
