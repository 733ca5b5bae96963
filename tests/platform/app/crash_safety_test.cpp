// kill -9 at random moments while headless runs save progress: after each kill the save file
// passes SQLite's integrity check and the money never goes backwards.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game_binary.h"

extern char** environ;

namespace nm::test {
namespace {

struct CrashSafety : GameBinaryTest {
  std::string sql(const std::string& query) {
    const std::string cmd = "sqlite3 " + (tmp / "save.db").string() + " \"" + query + "\" 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(CrashSafety, KilledRunsNeverDamageTheSaveOrLoseMoney) {
  // Each run earns 10 as soon as it starts (the car dies at frame 1 with 10 in its round) and
  // then drives on until it is killed.
  write(tmp / "input.json", R"([{"frame": 1, "set": {"component": "CarControl", "field": "roundMoney", "value": 10}},
    {"frame": 1, "set": {"component": "CarControl", "field": "hitPoints", "value": -1}}])");
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("kill times seeded with " + std::to_string(seed));
  std::mt19937 random(seed);

  const std::string bin = NEARMISS_BINARY, store = (tmp / "save.db").string(), dir = content().string(),
                    input = (tmp / "input.json").string(), log = (tmp / "run.log").string();
  std::vector<std::string> args = {bin,     "--headless", "--frames", "1000000", "--scene", "track", "--content",
                                   dir,     "--store",    store,      "--input", input};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);

  // How long this build, on this machine, takes from its start to its first save (a sanitizer
  // build on two busy cores takes many times what a release build does): the kills then fall
  // from just after the start to well past that first save.
  int firstSaveMs = 0;
  {
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), &quiet, nullptr, argv.data(), environ), 0);
    const auto start = std::chrono::steady_clock::now();
    auto saved = [&] {
      if (!fs::exists(tmp / "save.db")) return false;
      const std::string v = sql("SELECT value FROM prefs WHERE key = 'playerMoney'");
      return !v.empty() && std::isdigit(static_cast<unsigned char>(v[0]));
    };
    while (!saved() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    firstSaveMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fs::remove(tmp / "save.db");
    fs::remove(tmp / "save.db-journal");
    fs::remove(tmp / "save.db-wal");
    ASSERT_LT(firstSaveMs, 60000) << "no run saved within a minute: " << read(tmp / "run.log");
  }
  std::uniform_int_distribution<int> killAfterMs(5, 2 * firstSaveMs + 100);

  long money = 0;
  int earned = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), &quiet, nullptr, argv.data(), environ), 0);
    const long before = money;
    if (round == 7) {
      // The last run is killed once it has saved what it earned, wherever in its run that lands
      // (on a loaded machine all seven random kills may fall before any save).
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        const std::string v = fs::exists(tmp / "save.db") ? sql("SELECT value FROM prefs WHERE key = 'playerMoney'") : "";
        if (!v.empty() && std::isdigit(static_cast<unsigned char>(v[0])) && std::stol(v) > before) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!fs::exists(tmp / "save.db")) continue;  // killed before the store was created
    ASSERT_EQ(sql("PRAGMA integrity_check"), "ok");
    const std::string value = sql("SELECT value FROM prefs WHERE key = 'playerMoney'");
    // Killed after the file was made but before its table was: nothing saved yet.
    if (value.find("no such table: prefs") != std::string::npos) {
      EXPECT_EQ(money, 0) << "the table went after money was saved in it";
      continue;
    }
    ASSERT_TRUE(value.empty() || std::isdigit(static_cast<unsigned char>(value[0]))) << value;
    const long now = value.empty() ? 0 : std::stol(value);
    EXPECT_GE(now, money) << "money went backwards";
    earned += now > money;
    money = now;
  }
  posix_spawn_file_actions_destroy(&quiet);
  for (const auto& e : fs::directory_iterator(tmp))
    EXPECT_EQ(e.path().string().find(".corrupt-"), std::string::npos) << "a killed run left a file moved aside";
  // Not every kill lands after a save, but the runs went on long enough for some to.
  EXPECT_GT(earned, 0) << read(tmp / "run.log");
}

}  // namespace
}  // namespace nm::test
