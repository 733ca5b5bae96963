/*
 * Checks that work posted to the queue waits for drain() and then runs on the thread that calls
 * it, in the order each thread posted it. drain() returns how many jobs it ran, which the tests
 * use to tell when everything is through.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/adsdk/main_thread_queue.h"

using namespace nm;

TEST(MainThreadQueue, RunsPostsFromManyThreadsOnTheDrainingThreadInPostOrderPerThread) {
  MainThreadQueue q;
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread::id> ranOn;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        q.post([&, t, i] {
          seen[t].push_back(i);
          ranOn.push_back(std::this_thread::get_id());
        });
    });
  size_t ran = 0;
  // Drain while the others are still posting, then once more after they are done.
  while (ran < kThreads * kEach) ran += q.drain();
  for (auto& th : threads) th.join();
  EXPECT_EQ(q.drain(), 0u);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
  for (auto id : ranOn) ASSERT_EQ(id, std::this_thread::get_id());
}

TEST(MainThreadQueue, WorkPostedWhileDrainingWaitsForTheNextDrain) {
  MainThreadQueue q;
  std::vector<std::string> order;
  q.post([&] {
    order.push_back("first");
    // Because this waits, a job that keeps posting itself cannot hold one drain forever.
    q.post([&] { order.push_back("posted by first"); });
  });
  q.post([&] { order.push_back("second"); });
  EXPECT_EQ(q.drain(), 2u);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(q.pending(), 1u);
  EXPECT_EQ(q.drain(), 1u);
  EXPECT_EQ(order.back(), "posted by first");
}

TEST(MainThreadQueue, ClearDropsWithoutRunning) {
  MainThreadQueue q;
  bool ran = false;
  q.post([&] { ran = true; });
  // The job is gone, not delayed: the next drain finds nothing to run.
  q.clear();
  EXPECT_EQ(q.drain(), 0u);
  EXPECT_FALSE(ran);
}
