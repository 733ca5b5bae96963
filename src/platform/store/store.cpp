#include "platform/store/store.h"

#include <sqlite3.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <utility>

#include "platform/core/log.h"

namespace nm {
namespace {

constexpr const char* kCreatePrefs =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK(type IN ('int','float')), value NUMERIC NOT NULL)";

// INSERT OR REPLACE keeps each write a single autocommit statement: one transaction per write.
constexpr const char* kWritePref = "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)";

struct Value {
  bool isFloat = false;
  int32_t i = 0;
  float f = 0.0f;
};

bool sameBits(const Value& a, const Value& b) {
  if (a.isFloat != b.isFloat) return false;
  return a.isFloat ? std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f) : a.i == b.i;
}

// What opening a file came to. Only NotAStore ever leads to the file being moved aside: anything
// SQLite can't positively call damage (I/O errors, locks, permissions, out of memory) leaves the
// file alone, so a valid store is never thrown away because of a bad moment on the disk.
enum class Outcome { Ready, NotAStore, DiskError };
struct Result {
  Outcome outcome = Outcome::Ready;
  std::string why;
};

Result sqliteFailure(sqlite3* db, int rc) {
  const int primary = rc & 0xff;
  const bool damage = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return {damage ? Outcome::NotAStore : Outcome::DiskError, std::move(why)};
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  int prepareCode() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

std::string columnText(sqlite3_stmt* st, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  if (text == nullptr) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

// Seeded rows may hold anything the NUMERIC column accepts. Text that looks like a number was
// already turned into one by the column's affinity, so any text or blob left over is not a
// number and reads as 0.
int32_t readInt(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_column_int64(st, col);
      if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
      if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
      return static_cast<int32_t>(v);
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(st, col);
      if (std::isnan(v)) return 0;
      if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
      if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
      return static_cast<int32_t>(v);  // toward zero
    }
    default:
      return 0;
  }
}

float readFloat(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
      // A whole float such as 2.0f comes back as an integer: NUMERIC affinity stores it that way.
      return static_cast<float>(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(st, col);
      if (std::isnan(v)) return 0.0f;
      if (std::isinf(v)) return static_cast<float>(v);
      if (v > FLT_MAX) return FLT_MAX;
      if (v < -FLT_MAX) return -FLT_MAX;
      return static_cast<float>(v);  // exact for anything this store wrote
    }
    default:
      return 0.0f;
  }
}

// The columns of a valid prefs table, as PRAGMA table_info reports them. The CHECK on `type`
// doesn't show there; the rows themselves are checked instead.
struct Column {
  const char* name;
  const char* type;
  int notNull;
  int primaryKey;
};
constexpr Column kPrefsColumns[] = {
    {"key", "TEXT", 1, 1},
    {"type", "TEXT", 1, 0},
    {"value", "NUMERIC", 1, 0},
};

Result checkColumns(sqlite3* db) {
  Statement st(db, "PRAGMA table_info(prefs)");
  if (!st.ok()) return sqliteFailure(db, st.prepareCode());
  size_t n = 0;
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    if (n >= std::size(kPrefsColumns)) return {Outcome::NotAStore, "the prefs table has extra columns"};
    const Column& want = kPrefsColumns[n++];
    // The whole declaration on both sides, so that the message shows what differs.
    auto declared = [](const std::string& name, const std::string& type, int notNull, int primaryKey) {
      return name + " " + type + (primaryKey ? " PRIMARY KEY" : "") + (notNull ? " NOT NULL" : "");
    };
    const std::string name = columnText(st.get(), 1);
    const std::string type = columnText(st.get(), 2);
    const int notNull = sqlite3_column_int(st.get(), 3), primaryKey = sqlite3_column_int(st.get(), 5);
    if (sqlite3_stricmp(name.c_str(), want.name) != 0 || sqlite3_stricmp(type.c_str(), want.type) != 0 ||
        notNull != want.notNull || primaryKey != want.primaryKey) {
      return {Outcome::NotAStore, "the prefs table has a column '" + declared(name, type, notNull, primaryKey) +
                                      "' where '" + declared(want.name, want.type, want.notNull, want.primaryKey) +
                                      "' belongs"};
    }
  }
  if (rc != SQLITE_DONE) return sqliteFailure(db, rc);
  if (n != std::size(kPrefsColumns)) return {Outcome::NotAStore, "the prefs table is missing columns"};
  return {};
}

using ValueMap = std::map<std::string, Value, std::less<>>;

Result loadRows(sqlite3* db, ValueMap& out) {
  Statement st(db, "SELECT key, type, value FROM prefs");
  if (!st.ok()) return sqliteFailure(db, st.prepareCode());
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    std::string key = columnText(st.get(), 0);
    const std::string type = columnText(st.get(), 1);
    Value v;
    if (type == "int") {
      v.i = readInt(st.get(), 2);
    } else if (type == "float") {
      v.isFloat = true;
      v.f = readFloat(st.get(), 2);
    } else {
      return {Outcome::NotAStore, "key '" + key + "' has type '" + type + "'"};
    }
    out.insert_or_assign(std::move(key), v);
  }
  if (rc != SQLITE_DONE) return sqliteFailure(db, rc);
  return {};
}

// Checks an open file and loads it into `out`. Creates the prefs table when the file has none
// (a new file, or a player's own database with other tables in it).
Result checkAndLoad(sqlite3* db, ValueMap& out) {
  {
    // The full check, not quick_check: a key index out of step with its rows reads fine but
    // fails every later write, which would lose each session's progress. The table is small.
    Statement st(db, "PRAGMA integrity_check");
    if (!st.ok()) return sqliteFailure(db, st.prepareCode());
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
      const std::string verdict = columnText(st.get(), 0);
      if (verdict != "ok") return {Outcome::NotAStore, "integrity check: " + verdict};
    } else if (rc != SQLITE_DONE) {
      return sqliteFailure(db, rc);
    }
  }
  std::string kind;
  {
    // Table names are case-blind in SQLite, so "PREFS" would be our table too.
    Statement st(db, "SELECT type FROM sqlite_master WHERE name = 'prefs' COLLATE NOCASE");
    if (!st.ok()) return sqliteFailure(db, st.prepareCode());
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) {
      kind = columnText(st.get(), 0);
    } else if (rc != SQLITE_DONE) {
      return sqliteFailure(db, rc);
    }
  }
  if (kind.empty()) {
    const int rc = sqlite3_exec(db, kCreatePrefs, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc);
    return {};
  }
  if (kind != "table") return {Outcome::NotAStore, "prefs is a " + kind + ", not a table"};
  if (Result r = checkColumns(db); r.outcome != Outcome::Ready) return r;
  return loadRows(db, out);
}

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
  return buf;
}

// The files SQLite may keep beside a database. They travel with it so that the moved-aside copy
// keeps its journal, and so that a stale journal can't be played into the fresh store.
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

bool anyExists(const std::string& base) {
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(base, ec))) return true;
  for (const char* side : kSideFiles) {
    if (std::filesystem::exists(std::filesystem::symlink_status(base + side, ec))) return true;
  }
  return false;
}

// Renames `path` (and its side files) to `<path>.corrupt-<stamp>`, never over an existing file.
// Returns the error text, empty on success.
std::string moveAside(const std::string& path, std::string& target) {
  const std::string base = path + ".corrupt-" + utcStamp();
  target = base;
  for (int n = 2; anyExists(target); ++n) target = base + "-" + std::to_string(n);
  if (std::rename(path.c_str(), target.c_str()) != 0) return std::strerror(errno);
  for (const char* side : kSideFiles) {
    const std::string from = path + side;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) continue;
    if (std::rename(from.c_str(), (target + side).c_str()) != 0) {
      return from + ": " + std::strerror(errno);
    }
  }
  return {};
}

}  // namespace

struct Store::Impl {
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* write = nullptr;
  bool memoryOnly = false;
  ValueMap values;

  ~Impl() { closeDb(); }

  void closeDb() {
    sqlite3_finalize(write);
    write = nullptr;
    sqlite3_close_v2(db);
    db = nullptr;
  }

  Result openFile() {
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Result r;
    if (rc != SQLITE_OK) {
      r = sqliteFailure(db, rc);
      r.outcome = Outcome::DiskError;
    } else {
      sqlite3_extended_result_codes(db, 1);
      // Until the file has passed its checks, closing must not fold a -wal into it: a file that
      // gets moved aside keeps exactly the bytes it had.
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      // Another copy of the game may hold the lock for a moment; wait a little rather than fail.
      sqlite3_busy_timeout(db, 2000);
      // synchronous=FULL: a commit has been synced to the disk before sqlite3_step returns, so a
      // crash or power cut right after a write keeps it. That holds in the rollback-journal mode
      // we create files in and in WAL mode, should a player's file carry it; WAL with NORMAL
      // would give up the last commits on power loss. The store only writes when a value
      // changes, so the extra syncs cost nothing that matters.
      // trusted_schema=OFF: a player's file may carry views or triggers; don't let them call
      // functions with side effects on our behalf.
      const int prc = sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
      r = prc != SQLITE_OK ? sqliteFailure(db, prc) : checkAndLoad(db, values);
    }
    if (r.outcome != Outcome::Ready) {
      closeDb();
      values.clear();
    } else {
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    return r;
  }

  void open() {
    Result r = openFile();
    if (r.outcome == Outcome::NotAStore) {
      std::string target;
      const std::string error = moveAside(path, target);
      if (!error.empty()) {
        memoryOnly = true;
        logInfo("store: " + path + " is not a valid store (" + r.why + ") and moving it to " + target +
                " failed (" + error + "); left it untouched, changes stay in memory this session");
        return;
      }
      logInfo("store: " + path + " is not a valid store (" + r.why + "); moved it to " + target +
              " and started a fresh one");
      r = openFile();
      // A file we have just created can't be damaged; if it seems so, stop here rather than loop.
      if (r.outcome == Outcome::NotAStore) r.outcome = Outcome::DiskError;
    }
    if (r.outcome == Outcome::DiskError) return fallBackToMemory(r.why);
    if (sqlite3_db_readonly(db, "main") == 1) return fallBackToMemory("the file is read-only");
    if (sqlite3_prepare_v3(db, kWritePref, -1, SQLITE_PREPARE_PERSISTENT, &write, nullptr) != SQLITE_OK) {
      return fallBackToMemory(sqlite3_errmsg(db));
    }
  }

  // The one line the player sees about a failing disk; later writes stay quiet.
  void fallBackToMemory(std::string_view why) {
    if (memoryOnly) return;
    memoryOnly = true;
    closeDb();
    logInfo("store: can't write " + path + " (" + std::string(why) + "); changes stay in memory this session");
  }

  void put(std::string_view key, const Value& v) {
    if (auto it = values.find(key); it != values.end()) {
      if (sameBits(it->second, v)) return;
      it->second = v;
    } else {
      values.emplace(std::string(key), v);
    }
    if (memoryOnly) return;
    // Bound, never spliced: keys are arbitrary bytes. A null data pointer would bind NULL.
    sqlite3_bind_text64(write, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    sqlite3_bind_text(write, 2, v.isFloat ? "float" : "int", -1, SQLITE_STATIC);
    if (v.isFloat) {
      sqlite3_bind_double(write, 3, static_cast<double>(v.f));
    } else {
      sqlite3_bind_int(write, 3, v.i);
    }
    const int rc = sqlite3_step(write);
    std::string why = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
    sqlite3_reset(write);
    sqlite3_clear_bindings(write);
    if (rc != SQLITE_DONE) fallBackToMemory(why);
  }

  const Value* find(std::string_view key) const {
    auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
  }
};

Store::Store(std::string path) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::move(path);
  impl_->open();
}

Store::~Store() = default;
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;

bool Store::hasKey(std::string_view key) const { return impl_->find(key) != nullptr; }

int32_t Store::getInt(std::string_view key) const {
  const Value* v = impl_->find(key);
  return v != nullptr && !v->isFloat ? v->i : 0;
}

float Store::getFloat(std::string_view key) const {
  const Value* v = impl_->find(key);
  return v != nullptr && v->isFloat ? v->f : 0.0f;
}

void Store::setInt(std::string_view key, int32_t value) {
  Value v;
  v.i = value;
  impl_->put(key, v);
}

void Store::setFloat(std::string_view key, float value) {
  // SQLite can't hold a NaN (it turns into NULL), and NUMERIC affinity turns -0.0 into the
  // integer 0; settle both here so this session and the next read the same thing.
  if (std::isnan(value) || value == 0.0f) value = 0.0f;
  Value v;
  v.isFloat = true;
  v.f = value;
  impl_->put(key, v);
}

std::vector<Store::Entry> Store::entries() const {
  std::vector<Entry> out;
  out.reserve(impl_->values.size());
  for (const auto& [key, v] : impl_->values) {
    out.push_back({key, v.isFloat, v.isFloat ? static_cast<double>(v.f) : static_cast<double>(v.i)});
  }
  return out;
}

const std::string& Store::path() const { return impl_->path; }

bool Store::inMemoryOnly() const { return impl_->memoryOnly; }

}  // namespace nm
