#pragma once
// Runs the game binary headless on a content folder made for the test, and reads what it left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

namespace nm::test {

namespace fs = std::filesystem;

// A temporary folder per test, holding a copy of the run fixture (track and pool templates,
// two cars) as `content/`, which a test may change and add to.
struct GameBinaryTest : ::testing::Test {
  void SetUp() override {
    tmp = fs::temp_directory_path() / ("nearmiss-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                       "-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    fs::copy(std::string(NEARMISS_TEST_FIXTURES) + "/run", content(), fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(tmp); }

  fs::path content() const { return tmp / "content"; }
  void write(const fs::path& file, const std::string& text) const {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }
  std::string read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  struct Result {
    int code = -1;  // the exit status; 128 + n for a signal
    std::string out;
  };
  // `args` follow the binary; the store defaults to tmp/save.db and content to content().
  Result run(const std::string& args) const {
    const std::string store = args.find("--store ") == std::string::npos ? " --store " + (tmp / "save.db").string() : "";
    const std::string cmd = std::string(NEARMISS_BINARY) + " --headless --content " + content().string() + store + " " +
                            args + " > " + (tmp / "out.txt").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read(tmp / "out.txt");
    return r;
  }

  fs::path tmp;
};

}  // namespace nm::test
