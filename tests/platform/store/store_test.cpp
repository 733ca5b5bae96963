/*
 * Drives the store through real SQLite files in a temporary directory that each test makes and
 * removes. A test usually seeds or damages a file, opens a store on it, writes, then checks the
 * result three ways: through the store, through a second one opened on the same path, and through
 * separate SQLite connections or raw bytes. The log is shared by the whole process, so the fixture
 * empties it before each test, and tests count its lines to tell a quiet success from a reported
 * problem. Stores sit in inner scopes where the file must be closed before it is examined or
 * opened again.
 */
#include "platform/store/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace nm {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Table definition for seeding files by hand. Its CHECK rejects types other than 'int' and
// 'float', so a test that wants a bad type in such a table has to switch the check off first.
constexpr const char* kSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK(type IN ('int','float')), "
    "value NUMERIC NOT NULL);";

// Gives an empty string when the file can't be opened, so a missing file and an empty one look the
// same to the caller.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes by length, so zero bytes inside the string are kept. The stream closes on return, which
// means the whole content is in place before a store opens the path.
void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a file through a connection of its own, as a player with the sqlite3 command would.
void execSql(const fs::path& p, const std::string& sql) {
  sqlite3* db = nullptr;
  // A failed sqlite3_open can still hand back a handle, so it is closed on this path too. FAIL
  // then returns from this helper only; the caller has to check for the failure itself if it must
  // stop.
  if (sqlite3_open(p.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    FAIL() << "can't open " << p;
  }
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The text is copied out because SQLite owns the message buffer, and both it and the connection
  // are released before the assertion, which returns early when it fails.
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The first column of the first row, as text; nullopt when there is no row.
std::optional<std::string> queryText(const fs::path& p, const std::string& sql) {
  sqlite3* db = nullptr;
  std::optional<std::string> out;
  // Opened read-only so that a query can neither create a missing file nor change the one being
  // checked.
  if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      // A NULL column becomes an empty string, which keeps it apart from nullopt for no row at
      // all.
      out = text != nullptr ? text : "";
    }
    // Must come before the close: sqlite3_close refuses while a statement is still alive.
    // Finalizing a null statement, left by a failed prepare, does nothing.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Watches a database file from a second connection: PRAGMA data_version changes exactly when
// some other connection has committed to the file.
class CommitWatch {
 public:
  explicit CommitWatch(const fs::path& p) {
    sqlite3_open_v2(p.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    // Takes the baseline, so commits made before construction are not counted.
    last_ = version();
  }
  ~CommitWatch() { sqlite3_close(db_); }
  CommitWatch(const CommitWatch&) = delete;
  CommitWatch& operator=(const CommitWatch&) = delete;

  // True when a commit happened since the previous call (or since construction).
  bool committed() {
    // Each call moves the baseline forward. Two commits between calls therefore report as a single
    // true, and a caller that wants an answer per write must ask after each one.
    const int64_t now = version();
    const bool changed = now != last_;
    last_ = now;
    return changed;
  }

 private:
  int64_t version() {
    sqlite3_stmt* st = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      v = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return v;
  }
  sqlite3* db_ = nullptr;
  int64_t last_ = -1;
};

// Compares bit patterns instead of values: 0.0f and -0.0f count as different, and a NaN equals
// another with the same bits.
bool sameFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Gives each test its own directory and an empty log. Tests that loop over several cases have to
// reset files or log lines between cases themselves.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nearmiss-store-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and dir_ can only be
    // set afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    clearLog();
    setLogToStderr(false);
  }
  void TearDown() override {
    setLogToStderr(true);
    std::error_code ec;
    // The error_code overload doesn't throw, so a failed cleanup can't turn a passing test into a
    // failing one.
    fs::remove_all(dir_, ec);
  }

  fs::path dbPath() const { return dir_ / "save.db"; }

  // Files moved aside for `name`, in the documented naming.
  std::vector<fs::path> movedAside(const std::string& name = "save.db") const {
    // Dots in the name are escaped so that they match only dots. With the default name,
    // save.db.corrupt-00000000T000000Z and the same with -2 added both match; one ending in -wal
    // doesn't, because regex_match needs the whole name to fit.
    const std::regex pattern(std::regex_replace(name, std::regex(R"(\.)"), R"(\.)") +
                             R"(\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (std::regex_match(e.path().filename().string(), pattern)) out.push_back(e.path());
    }
    // Directory iteration has no set order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::vector<std::string> logLinesWith(const std::string& needle) {
    std::vector<std::string> out;
    for (const auto& line : logLines()) {
      if (line.find(needle) != std::string::npos) out.push_back(line);
    }
    return out;
  }

  fs::path dir_;
};

// Suite names in lower case so that `ctest -R store` picks these up.
using store = StoreFixture;

// Keys the round trip uses: plain, empty, and ones that would break SQL if spliced into it.
const std::vector<std::string> kOddKeys = {"best.score", "", "it's", "x'); DROP TABLE prefs; --",
                                           "pilote \xc3\xa9t\xc3\xa9", std::string("nul\0byte", 8)};

// Writes boundary values in one session and reads them in the next, so the second half can only
// pass with what reached the file.
TEST_F(store, ValuesSurviveReopenExactly) {
  const std::vector<int32_t> ints = {0, 1, -1, 4200, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()};
  const std::vector<float> floats = {0.1f, -2.5f, 1.0f, 1e10f, FLT_MAX, -FLT_MAX, FLT_MIN,
                                     std::numeric_limits<float>::denorm_min(), 3.14159265f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  auto intKey = [](size_t i) { return "int." + std::to_string(i); };
  auto floatKey = [](size_t i) { return "float." + std::to_string(i); };
  {
    Store store(dbPath().string());
    EXPECT_FALSE(store.inMemoryOnly());
    EXPECT_EQ(store.path(), dbPath().string());
    for (size_t i = 0; i < ints.size(); ++i) store.setInt(intKey(i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) store.setFloat(floatKey(i), floats[i]);
    // Every key gets its own number, so two keys that were confused with each other would show up.
    // The one with the embedded NUL, at index 5, holds 105.
    for (size_t i = 0; i < kOddKeys.size(); ++i) store.setInt(kOddKeys[i], static_cast<int32_t>(100 + i));
  }
  Store store(dbPath().string());
  EXPECT_FALSE(store.inMemoryOnly());
  for (size_t i = 0; i < ints.size(); ++i) {
    EXPECT_TRUE(store.hasKey(intKey(i)));
    EXPECT_EQ(store.getInt(intKey(i)), ints[i]) << intKey(i);
  }
  for (size_t i = 0; i < floats.size(); ++i) {
    EXPECT_TRUE(store.hasKey(floatKey(i)));
    // Compared bit by bit, because a value that merely prints the same may have lost its last
    // digits on the way through the file.
    EXPECT_TRUE(sameFloat(store.getFloat(floatKey(i)), floats[i]))
        << floatKey(i) << ": wrote " << floats[i] << ", read " << store.getFloat(floatKey(i));
  }
  for (size_t i = 0; i < kOddKeys.size(); ++i) {
    EXPECT_EQ(store.getInt(kOddKeys[i]), static_cast<int32_t>(100 + i)) << "key #" << i;
  }
  EXPECT_FALSE(store.hasKey("never.written"));
  EXPECT_EQ(store.getInt("never.written"), 0);
  EXPECT_EQ(store.getFloat("never.written"), 0.0f);
  EXPECT_FALSE(store.hasKey("nul")) << "a key must not be cut at an embedded NUL";
  EXPECT_THAT(movedAside(), IsEmpty());
  EXPECT_THAT(logLines(), IsEmpty());
}

// The keys are written in the order b, a, c, so insertion order can't pass for sorted order.
TEST_F(store, EntriesAreSortedWithTheirTypes) {
  Store store(dbPath().string());
  store.setFloat("b.volume", 0.5f);
  store.setInt("a.best", 7);
  store.setInt("c.laps", -3);
  const auto entries = store.entries();
  ASSERT_THAT(entries, SizeIs(3));
  EXPECT_EQ(entries[0].key, "a.best");
  EXPECT_FALSE(entries[0].isFloat);
  EXPECT_EQ(entries[0].value, 7.0);
  EXPECT_EQ(entries[1].key, "b.volume");
  EXPECT_TRUE(entries[1].isFloat);
  EXPECT_EQ(entries[1].value, 0.5);
  EXPECT_EQ(entries[2].key, "c.laps");
  EXPECT_EQ(entries[2].value, -3.0);
}

// A value keeps the type it was last written with, and the getter for the other type gives zero
// instead of converting: 3.0f reads as 0 through getInt, although it is a whole number. Each case
// is checked in the writing session and again after reopening.
TEST_F(store, ReadingTheOtherTypeGivesZero) {
  struct Case {
    const char* name;
    std::function<void(Store&)> write;
    int32_t wantInt;
    float wantFloat;
  };
  const std::vector<Case> cases = {
      {"int read as float", [](Store& s) { s.setInt("k", 5); }, 5, 0.0f},
      {"float read as int", [](Store& s) { s.setFloat("k", 2.5f); }, 0, 2.5f},
      {"whole float read as int", [](Store& s) { s.setFloat("k", 3.0f); }, 0, 3.0f},
      {"int replaced by float", [](Store& s) { s.setInt("k", 5); s.setFloat("k", 1.5f); }, 0, 1.5f},
      {"float replaced by int", [](Store& s) { s.setFloat("k", 1.5f); s.setInt("k", 9); }, 9, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without a file, so the key's type from the previous case can't leak in.
    // Removing a file that isn't there is no error.
    fs::remove(dbPath());
    {
      Store store(dbPath().string());
      c.write(store);
      EXPECT_EQ(store.getInt("k"), c.wantInt);
      EXPECT_EQ(store.getFloat("k"), c.wantFloat);
    }
    Store reopened(dbPath().string());
    EXPECT_TRUE(reopened.hasKey("k"));
    EXPECT_EQ(reopened.getInt("k"), c.wantInt);
    EXPECT_EQ(reopened.getFloat("k"), c.wantFloat);
  }
}

TEST_F(store, OnlyChangedValuesReachTheDisk) {
  {
    Store seed(dbPath().string());
    seed.setInt("loaded.int", 3);
    seed.setFloat("loaded.float", 0.1f);
  }
  // The seeding store is closed by now, so the first two steps compare against values that were
  // loaded from the file, not set in this session.
  Store store(dbPath().string());
  // Created after the store is open, so anything that opening writes is not mistaken for the first
  // step's commit.
  CommitWatch watch(dbPath());
  struct Step {
    const char* name;
    std::function<void()> apply;
    bool writes;
  };
  // NaN never compares equal to itself, so a plain equality test would see a change on each
  // repeat. The last step expects the repeat to write nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Step> steps = {
      {"re-apply an int loaded at open", [&] { store.setInt("loaded.int", 3); }, false},
      {"re-apply a float loaded at open", [&] { store.setFloat("loaded.float", 0.1f); }, false},
      {"new key", [&] { store.setInt("speed", 120); }, true},
      {"same int again", [&] { store.setInt("speed", 120); }, false},
      {"changed int", [&] { store.setInt("speed", 121); }, true},
      {"same number as a float", [&] { store.setFloat("speed", 121.0f); }, true},
      {"same float again", [&] { store.setFloat("speed", 121.0f); }, false},
      {"float one ulp away", [&] { store.setFloat("speed", std::nextafter(121.0f, 200.0f)); }, true},
      {"NaN", [&] { store.setFloat("gain", nan); }, true},
      {"NaN again", [&] { store.setFloat("gain", nan); }, false},
  };
  // The order of the steps matters, since each one is judged against the value the one before it
  // left: 121 as an int, then 121.0f, differ only in type and still count as a change.
  for (const auto& step : steps) {
    step.apply();
    EXPECT_EQ(watch.committed(), step.writes) << step.name;
  }
  // Each write is committed by the time the call returns: a fresh connection sees the last one,
  // 121 plus one float ulp (2^-17), exactly.
  EXPECT_EQ(queryText(dbPath(), "SELECT type FROM prefs WHERE key = 'speed' AND value = 121.00000762939453125"),
            "float");
  // The NaN was committed as a new key, yet what the getter gives for it is zero.
  EXPECT_EQ(store.getFloat("gain"), 0.0f);
}

// Builders for files that are not a valid store. Each leaves a closed file at the path.
struct BadFile {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* why;  // part of the reason the log line gives
};

std::vector<BadFile> badFiles() {
  return {
      {"garbage bytes",
       [](const fs::path& p) {
         std::string bytes;
         // A fixed formula makes the same bytes on every run: 13 for i = 0, then 151 for i = 1.
         for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
         writeBytes(p, "my save, do not lose\n" + bytes);
       },
       "not a database"},
      {"truncated store",
       [](const fs::path& p) {
         {
           Store store(p.string());
           for (int i = 0; i < 400; ++i) store.setInt("key." + std::to_string(i), i);
         }
         const std::string whole = readBytes(p);
         // Makes sure the store has grown past two 4096-byte pages, so that cutting it in half
         // really loses pages.
         ASSERT_GT(whole.size(), 8192u);
         // Keeps the start of the file, so it still looks like a database, and ends off a page
         // boundary: 16384 bytes would become 8292.
         writeBytes(p, whole.substr(0, whole.size() / 2 + 100));
       },
       "malformed"},
      {"prefs with other columns",
       [](const fs::path& p) { execSql(p, "CREATE TABLE prefs(name TEXT, score INTEGER); INSERT INTO prefs VALUES('a', 1);"); },
       "prefs"},
      {"prefs whose key is neither the primary key nor NOT NULL",
       [](const fs::path& p) { execSql(p, "CREATE TABLE prefs(key TEXT, type TEXT NOT NULL, value NUMERIC NOT NULL);"); },
       "column 'key TEXT' where 'key TEXT PRIMARY KEY NOT NULL' belongs"},
      {"prefs with an extra column",
       [](const fs::path& p) {
         execSql(p, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NUMERIC NOT NULL, "
                    "note TEXT);");
       },
       "prefs"},
      {"key index out of step with its rows (reads fine, fails on write)",
       [](const fs::path& p) {
         execSql(p, std::string(kSchema) + "INSERT INTO prefs VALUES('playerMoney', 'int', 5000);");
         // Page 3 holds the key index: change the key there, not in the table on page 2.
         std::string bytes = readBytes(p);
         // The search starts at offset 8192, where page 3 begins, and so skips the copy of the key
         // in the table's own page.
         const size_t at = bytes.find("playerMoney", 2 * 4096);
         ASSERT_NE(at, std::string::npos);
         // Swapping one byte for another keeps every length and offset right. The index now says
         // XlayerMoney while the row says playerMoney, and nothing else is wrong.
         bytes[at] = 'X';
         writeBytes(p, bytes);
       },
       "integrity check"},
      {"prefs is a view",
       [](const fs::path& p) { execSql(p, "CREATE TABLE t(a); CREATE VIEW prefs AS SELECT a AS key FROM t;"); },
       "view"},
      {"row with an unknown type past the CHECK",
       [](const fs::path& p) {
         execSql(p, std::string(kSchema) +
                        "INSERT INTO prefs VALUES('ok', 'int', 1);"
                        "PRAGMA ignore_check_constraints = ON;"
                        "INSERT INTO prefs VALUES('name', 'string', 'Ada');");
       },
       "CHECK"},
      {"row with an unknown type in a table without the CHECK",
       [](const fs::path& p) {
         // With no CHECK in the table, SQLite itself has no objection to this row; only its type
         // value gives it away.
         execSql(p, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NUMERIC NOT NULL);"
                    "INSERT INTO prefs VALUES('ok', 'int', 1), ('name', 'string', 'Ada');");
       },
       "'string'"},
  };
}

// For each damaged file, expects an empty working store at the path, the old bytes under a new
// name, and one log line that names both paths and the reason.
TEST_F(store, InvalidFilesAreMovedAsideAndReplaced) {
  for (const auto& bad : badFiles()) {
    SCOPED_TRACE(bad.name);
    // The previous case left a moved copy and a fresh store here; either would upset the count of
    // moved files below.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    clearLog();
    bad.make(dbPath());
    // An assertion that fails inside a builder only leaves the builder, so the test has to stop
    // here by itself.
    if (HasFatalFailure()) return;
    const std::string original = readBytes(dbPath());
    {
      Store store(dbPath().string());
      EXPECT_FALSE(store.inMemoryOnly());
      EXPECT_THAT(store.entries(), IsEmpty());
      store.setInt("after", 11);
    }
    const auto moved = movedAside();
    ASSERT_THAT(moved, SizeIs(1));
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print thousands of binary bytes.
    EXPECT_TRUE(readBytes(moved[0]) == original) << "the moved file must keep its bytes";
    const auto lines = logLinesWith(moved[0].string());
    ASSERT_THAT(lines, SizeIs(1));
    // The moved file's path begins with the original path, so the trailing space is what proves
    // that the original is named on its own.
    EXPECT_THAT(lines[0], ::testing::HasSubstr(dbPath().string() + " "));
    EXPECT_THAT(lines[0], ::testing::HasSubstr(bad.why));

    // The fresh file is a valid store: it opens without being moved again and kept the write.
    Store reopened(dbPath().string());
    EXPECT_EQ(reopened.getInt("after"), 11);
    EXPECT_FALSE(reopened.inMemoryOnly());
    EXPECT_THAT(movedAside(), SizeIs(1));
  }
}

// The time in the new name is only exact to the second, so two moves in quick succession can want
// the same name. Both copies must still be there afterwards.
TEST_F(store, RepeatedDamageNeverOverwritesAnEarlierCopy) {
  writeBytes(dbPath(), "first broken file");
  { Store store(dbPath().string()); }
  writeBytes(dbPath(), "second broken file");
  { Store store(dbPath().string()); }
  const auto moved = movedAside();
  ASSERT_THAT(moved, SizeIs(2));
  std::vector<std::string> contents = {readBytes(moved[0]), readBytes(moved[1])};
  // Sorted so that the check doesn't depend on which copy got which name.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first broken file", "second broken file"}));
}

TEST_F(store, SideFilesTravelWithTheMovedFile) {
  // A WAL-mode file whose newest rows still sit in its -wal file, as after a crash. If the -wal
  // stayed behind, SQLite would replay it into the fresh store.
  const fs::path scratch = dir_ / "scratch.db";
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(scratch.c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer,
                         "PRAGMA journal_mode = WAL;"
                         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NUMERIC NOT NULL);"
                         "INSERT INTO prefs VALUES('name', 'string', 'Ada');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Without a -wal file here the rest of the test would prove nothing.
  ASSERT_TRUE(fs::exists(dir_ / "scratch.db-wal"));
  fs::copy_file(scratch, dbPath());
  fs::copy_file(dir_ / "scratch.db-wal", dir_ / "save.db-wal");
  // Closed only after both copies are made: closing the last connection normally folds the -wal
  // into the main file and deletes it.
  sqlite3_close(writer);
  const std::string wal = readBytes(dir_ / "save.db-wal");

  {
    Store store(dbPath().string());
    EXPECT_FALSE(store.inMemoryOnly());
    EXPECT_THAT(store.entries(), IsEmpty());
    store.setInt("after", 1);
  }
  const auto moved = movedAside();
  ASSERT_THAT(moved, SizeIs(1));
  EXPECT_TRUE(readBytes(moved[0].string() + "-wal") == wal) << "the -wal must move along, unchanged";
  // The row was only in the -wal, so SQLite finds it only if that file carries the moved file's
  // new name plus -wal.
  EXPECT_EQ(queryText(moved[0], "SELECT value FROM prefs WHERE key = 'name'"), "Ada");
  Store reopened(dbPath().string());
  EXPECT_THAT(reopened.entries(), SizeIs(1));
  EXPECT_THAT(movedAside(), SizeIs(1));
}

TEST_F(store, InvalidFileThatCannotBeMovedIsLeftAlone) {
  // As root, permissions don't stop a rename; a name with no room for the suffix does.
  const std::string name(240, 'n');
  // The suffix adds at least 25 characters: 9 for .corrupt- and 16 for the time. 240 + 25 = 265,
  // over the usual limit of 255 for a file name.
  const fs::path path = dir_ / name;
  writeBytes(path, "not a database at all");
  Store store(path.string());
  EXPECT_TRUE(store.inMemoryOnly());
  store.setInt("a", 1);
  store.setInt("a", 2);
  EXPECT_EQ(store.getInt("a"), 2);
  EXPECT_EQ(readBytes(path), "not a database at all");
  // The original is the only entry left, so no partial copy or fresh database was made beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_THAT(logLinesWith(path.string()), SizeIs(1));
}

TEST_F(store, SeededFileIsReadAsAPlayerWroteIt) {
  // Typed by hand in lower case, as someone at the sqlite3 prompt might.
  execSql(dbPath(),
          "create table prefs(key text primary key not null, type text not null check(type in ('int','float')), "
          "value numeric not null);"
          "insert into prefs values('best', 'int', 4200), ('volume', 'float', 0.8), ('whole', 'float', 3),"
          "('text.int', 'int', '17'), ('text.float', 'float', '0.25'),"
          "('big', 'int', 9999999999), ('small', 'int', -9999999999), ('frac', 'int', -2.7),"
          "('word', 'int', 'lots'), ('word.f', 'float', 'lots'), ('blob', 'int', x'0102'),"
          "('huge', 'float', 1e300), ('tiny', 'float', -1e300), ('inf', 'float', 9e999);");
  // The NUMERIC column has already turned '17' into 17 and '0.25' into 0.25 and keeps 3 as an
  // integer, while 'lots' stays text. What a row means therefore depends on its type column as
  // well as its value.
  Store store(dbPath().string());
  EXPECT_FALSE(store.inMemoryOnly());
  EXPECT_THAT(movedAside(), IsEmpty());
  struct Want {
    const char* key;
    bool isFloat;
    double value;
  };
  // Ints past the 32-bit range stop at its ends, so 9999999999 gives 2147483647. Finite floats
  // stop at FLT_MAX in either direction, but an infinity stays infinite. Text that is no number,
  // and the blob, count as 0 and don't make the file invalid.
  const Want wants[] = {
      {"best", false, 4200},   {"volume", true, 0.8f},     {"whole", true, 3.0},
      {"text.int", false, 17}, {"text.float", true, 0.25},
      {"big", false, std::numeric_limits<int32_t>::max()},  // clamped
      {"small", false, std::numeric_limits<int32_t>::min()},
      {"frac", false, -2},  // toward zero
      {"word", false, 0},      {"word.f", true, 0.0},      {"blob", false, 0},
      {"huge", true, FLT_MAX}, {"tiny", true, -FLT_MAX},   {"inf", true, std::numeric_limits<double>::infinity()},
  };
  for (const auto& w : wants) {
    SCOPED_TRACE(w.key);
    ASSERT_TRUE(store.hasKey(w.key));
    if (w.isFloat) {
      EXPECT_EQ(store.getFloat(w.key), static_cast<float>(w.value));
      EXPECT_EQ(store.getInt(w.key), 0);
    } else {
      EXPECT_EQ(store.getInt(w.key), static_cast<int32_t>(w.value));
      EXPECT_EQ(store.getFloat(w.key), 0.0f);
    }
  }
  EXPECT_THAT(store.entries(), SizeIs(std::size(wants)));
}

// A missing prefs table, or tables of the player's own, are no reason to move a file: the store
// adds what it needs and leaves the rest as it was.
TEST_F(store, OtherFilesThatAreValidAreKept) {
  struct Case {
    const char* name;
    std::string sql;  // empty: leave a zero-byte file
    const char* playerTable;
  };
  const std::vector<Case> cases = {
      {"player's table beside prefs", std::string(kSchema) + "CREATE TABLE notes(t); INSERT INTO notes VALUES('mine');"
                                      "INSERT INTO prefs VALUES('kept', 'int', 5);",
       "notes"},
      {"no prefs table yet", "CREATE TABLE laps(t); INSERT INTO laps VALUES('mine');", "laps"},
      {"empty file", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dbPath());
    if (c.sql.empty()) {
      writeBytes(dbPath(), "");
    } else {
      execSql(dbPath(), c.sql);
    }
    // Only the first case seeds this key; in the others it must read as absent, which is 0.
    const bool seededKept = c.sql.find("'kept'") != std::string::npos;
    {
      Store store(dbPath().string());
      EXPECT_FALSE(store.inMemoryOnly());
      EXPECT_EQ(store.getInt("kept"), seededKept ? 5 : 0);
      store.setInt("new", 1);
    }
    EXPECT_THAT(movedAside(), IsEmpty());
    if (c.playerTable != nullptr) {
      EXPECT_EQ(queryText(dbPath(), std::string("SELECT t FROM ") + c.playerTable), "mine");
    }
    Store reopened(dbPath().string());
    EXPECT_EQ(reopened.getInt("new"), 1);
  }
  // The log is not cleared between cases, so this covers all three.
  EXPECT_THAT(logLines(), IsEmpty());
}

// When the path can't be opened, the store still works for the session, and the disk is left as it
// was.
TEST_F(store, UnopenableFileKeepsTheSessionInMemory) {
  writeBytes(dir_ / "plain-file", "x");
  fs::create_directory(dir_ / "a-directory");
  struct Case {
    const char* name;
    fs::path path;
  };
  const std::vector<Case> cases = {
      {"parent is a regular file", dir_ / "plain-file" / "save.db"},
      {"parent does not exist", dir_ / "missing" / "save.db"},
      {"path is a directory", dir_ / "a-directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens its own store and must log exactly one line, so lines from the case before
    // have to go.
    clearLog();
    Store store(c.path.string());
    EXPECT_TRUE(store.inMemoryOnly());
    for (int i = 0; i < 5; ++i) store.setInt("laps", i);
    store.setFloat("volume", 0.3f);
    EXPECT_EQ(store.getInt("laps"), 4);
    EXPECT_EQ(store.getFloat("volume"), 0.3f);
    EXPECT_THAT(store.entries(), SizeIs(2));
    ASSERT_THAT(logLines(), SizeIs(1)) << "one line, not one per write";
    EXPECT_THAT(logLines()[0], ::testing::HasSubstr(c.path.string()));
    EXPECT_THAT(logLines()[0], ::testing::HasSubstr("unable to open database file")) << "SQLite's own words";
  }
  // The store must not create the missing parent directory on its own.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_TRUE(fs::is_directory(dir_ / "a-directory"));
  EXPECT_TRUE(fs::is_empty(dir_ / "a-directory"));
  EXPECT_THAT(movedAside("a-directory"), IsEmpty());
}

TEST_F(store, DiskFailingMidSessionKeepsWhatWasWritten) {
  fs::create_directory(dir_ / "live");
  const fs::path live = dir_ / "live" / "save.db";
  Store store(live.string());
  store.setInt("best", 100);
  // Confirms that the store was still writing to disk before the failure, since the last check
  // relies on 100 having been committed.
  ASSERT_FALSE(store.inMemoryOnly());
  // Pull the directory out from under the open store: the next commit can't happen.
  fs::rename(dir_ / "live", dir_ / "gone");
  // The first write to fail. It and the two after it must still be readable from memory, with a
  // single log line for all three.
  store.setInt("best", 200);
  store.setInt("best", 300);
  store.setFloat("volume", 0.5f);
  EXPECT_TRUE(store.inMemoryOnly());
  EXPECT_EQ(store.getInt("best"), 300);
  EXPECT_EQ(store.getFloat("volume"), 0.5f);
  ASSERT_THAT(logLines(), SizeIs(1));
  EXPECT_THAT(logLines()[0], ::testing::HasSubstr(live.string()));

  Store earlier((dir_ / "gone" / "save.db").string());
  EXPECT_EQ(earlier.getInt("best"), 100) << "what was written before the failure is still there";
}

// Environment variables belong to the whole process, so the old values are put back after each
// test.
class DefaultPathFixture : public StoreFixture {
 protected:
  void SetUp() override {
    // Has to run first, because the HOME set below lies inside dir_.
    StoreFixture::SetUp();
    save("HOME", home_);
    save("XDG_DATA_HOME", xdg_);
    // Points the fallback into the temporary directory, so the test can't touch a real save file.
    setenv("HOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override {
    restore("HOME", home_);
    restore("XDG_DATA_HOME", xdg_);
    StoreFixture::TearDown();
  }

 private:
  static void save(const char* name, std::optional<std::string>& slot) {
    // Copied into a string, because a later setenv may invalidate the pointer. An unset variable
    // leaves the slot at nullopt.
    if (const char* v = getenv(name)) slot = v;
  }
  // Keeps unset and empty apart: an empty string is set again as empty, while nullopt removes the
  // variable.
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      setenv(name, slot->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> home_;
  std::optional<std::string> xdg_;
};

using storePath = DefaultPathFixture;

// Only an absolute XDG_DATA_HOME is followed; unset, empty and relative values all lead to the
// path under HOME.
TEST_F(storePath, FollowsXdgDataHomeThenHome) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg;  // nullopt: unset
    fs::path want;
  };
  const fs::path fromHome = dir_ / "home" / ".local" / "share" / "nearmiss" / "save.db";
  const std::vector<Case> cases = {
      {"set", (dir_ / "xdg").string(), dir_ / "xdg" / "nearmiss" / "save.db"},
      {"unset", std::nullopt, fromHome},
      {"empty", std::string(), fromHome},
      {"relative", std::string("relative/data"), fromHome},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.xdg) {
      setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    const std::string got = defaultStorePath();
    EXPECT_EQ(got, c.want.string());
    // Neither data directory exists at the start, so asking for the path must also create the
    // directories above the file.
    EXPECT_TRUE(fs::is_directory(c.want.parent_path()));
    Store store(got);
    EXPECT_FALSE(store.inMemoryOnly());
  }
  // A relative value would have been resolved against the working directory; nothing may have been
  // created there.
  EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
}  // namespace nm
