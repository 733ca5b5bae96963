#pragma once
// Makes SQLite's default file system a wrapper around the one it had, which calls `afterSync`
// after each successful sync or delete of a file: at every commit, and once the commit's journal
// is gone (in write-ahead-log mode, at every sync of the log). Files keep the inner file system's
// behaviour in everything else. Call before the store opens; a second call only replaces
// `afterSync`. Answers false when SQLite refused the wrapper.
#include <functional>

namespace nm {

bool installCopyOnSync(std::function<void()> afterSync);

}  // namespace nm
