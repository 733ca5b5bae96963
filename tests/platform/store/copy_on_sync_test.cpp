// The file-system wrapper that tells the browser build when to copy the save file to IndexedDB.
// This program also runs every store test through the wrapper: the store must behave exactly as
// on SQLite's own file system.
#include "platform/store/copy_on_sync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/store.h"

namespace nm {
namespace {

namespace fs = std::filesystem;

// What the wrapper reported, and whether the store's journal was gone at each report.
struct Reports {
  int count = 0;
  std::vector<bool> journalGone;
  fs::path journal;
};
Reports& reports() {
  static Reports r;
  return r;
}

class WrapperInstalled : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(installCopyOnSync([] {
      Reports& r = reports();
      ++r.count;
      r.journalGone.push_back(!r.journal.empty() && !fs::exists(r.journal));
    }));
  }
};
[[maybe_unused]] const auto* const kInstalled = ::testing::AddGlobalTestEnvironment(new WrapperInstalled);

fs::path freshDir(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("nearmiss-copy-on-sync-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(CopyOnSync, EveryCommitIsReportedOnceItsJournalIsGone) {
  const fs::path dir = freshDir("commits");
  const std::string file = (dir / "save.db").string();
  Reports& r = reports();
  r.journal = file + "-journal";
  {
    Store store(file);
    struct Step {
      const char* what;
      std::function<void()> write;
      bool reported;
    };
    const Step steps[] = {
        {"a new int", [&] { store.setInt("carIndex", 2); }, true},
        {"a new float", [&] { store.setFloat("distanceRecord", 1.5f); }, true},
        {"a changed value", [&] { store.setInt("carIndex", 3); }, true},
        {"the same value again (nothing to write)", [&] { store.setInt("carIndex", 3); }, false},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      const int before = r.count;
      r.journalGone.clear();
      s.write();
      EXPECT_EQ(r.count > before, s.reported);
      if (s.reported) {
        ASSERT_FALSE(r.journalGone.empty());
        EXPECT_TRUE(r.journalGone.back()) << "the last report of a commit comes after its journal is deleted";
      }
    }
  }
  r.journal.clear();
  // What the wrapper passed through is what a later session reads.
  Store reopened(file);
  EXPECT_EQ(reopened.getInt("carIndex"), 3);
  EXPECT_EQ(reopened.getFloat("distanceRecord"), 1.5f);
  EXPECT_FALSE(reopened.inMemoryOnly());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace nm
