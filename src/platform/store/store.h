#pragma once
// The persistent key-value store: preferences, best scores, unlocks. One SQLite file per player,
// with a single table a player or a tool can read and seed with the sqlite3 command:
//
//   CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,
//                      type TEXT NOT NULL CHECK(type IN ('int','float')),
//                      value NUMERIC NOT NULL);
//
// Every value is 32 bits: an int32 or a float. Reads come from an in-memory copy loaded at open;
// each write that changes something reaches the disk before the call returns. The store never
// throws and never refuses to work: when the disk fails it logs once and carries on in memory.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nm {

class Store {
 public:
  // Opens (or creates) the store file at `path`.
  //  - A file that is not a valid store (not a database, damaged, a `prefs` table with other
  //    columns, rows whose type is neither 'int' nor 'float') is renamed to
  //    `<path>.corrupt-<UTC time>` and a fresh store is created in its place. A file with other
  //    tables besides a valid `prefs` is left as it is; one with no `prefs` table gets one.
  //  - A file that can't be opened, is read-only, or whose disk fails later: one log line, then
  //    the store keeps working in memory for the rest of the session. A valid file is never
  //    truncated or recreated.
  // Seeded rows with values that don't fit are read leniently: an int outside int32 is clamped,
  // a fractional int is truncated toward zero, a float beyond the float range is clamped to
  // +-FLT_MAX (infinities stay infinite), and a value that is not a number at all reads as 0.
  explicit Store(std::string path);
  ~Store();
  // A moved-from Store may only be destroyed or assigned to.
  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  bool hasKey(std::string_view key) const;
  int32_t getInt(std::string_view key) const;  // missing key, or key stored as float: 0
  float getFloat(std::string_view key) const;  // missing key, or key stored as int: 0.0f

  // Writing the value a key already holds (same type, same bits) touches nothing on disk.
  // setFloat stores NaN as 0.0f and -0.0f as 0.0f, so what a later session reads back is
  // exactly what this session reads.
  void setInt(std::string_view key, int32_t value);
  void setFloat(std::string_view key, float value);

  struct Entry {
    std::string key;
    bool isFloat;
    double value;
  };
  // Every key, sorted by key (byte order): for the headless dump and the developer overlay.
  std::vector<Entry> entries() const;

  const std::string& path() const;
  // True once the disk has failed (read-only, full, unopenable): writes from then on live only
  // in memory.
  bool inMemoryOnly() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// $XDG_DATA_HOME/nearmiss/save.db, or ~/.local/share/nearmiss/save.db when XDG_DATA_HOME is
// unset, empty or not an absolute path. Creates the directory (quietly gives up if it can't: the
// store then reports the failure when it opens).
std::string defaultStorePath();

}  // namespace nm
