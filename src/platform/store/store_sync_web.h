#pragma once
// The save file in a browser page: the page's files live in memory, and the folder that holds the
// save file is mounted on the browser's IndexedDB (the page mounts it and loads it before the game
// starts). Installed, every commit of the store is copied to IndexedDB once the frame that made it
// has finished, so a reload or a closed tab keeps what was saved.
namespace nm {

// Makes SQLite's default file system one that asks for a copy to IndexedDB after each sync or
// delete of a file. Call once, before the store opens; answers false when SQLite refused it.
bool installBrowserStoreSync();

}  // namespace nm
