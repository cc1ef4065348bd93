// The library's team of threads for one call (runtime/threads.h): every
// item produced once, consumed in order on the caller's thread, never more
// than the window ahead; a consumer that stops or throws ends the run only
// once the items begun are done; a team whose threads do not start still
// finishes on the caller's thread alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/threads.h"

namespace {

using graphfile::rt::Team;

// What a run saw, checked after it.
struct Seen {
  std::vector<int> made;   // per item: how often produced
  std::vector<int> by;     // per item: the thread that produced it
  std::vector<int> order;  // items in the order consumed
  std::atomic<int> running{0};
  std::atomic<int> ahead{0};  // produced and not yet consumed
  std::atomic<int> most_ahead{0};
  std::atomic<bool> wrong_thread{false};
  bool unfinished = false;  // consumed before it was produced

  explicit Seen(int count) : made(static_cast<std::size_t>(count)), by(static_cast<std::size_t>(count), -1) {}
};

// Runs `count` items on `team`; consume stops (returns false) at `stop`
// and throws at `raise`.
bool run(Team &team, Seen &r, int count, int window, int stop = -1, int raise = -1) {
  const std::thread::id caller = std::this_thread::get_id();
  const auto produce = [&](int item, int thread) {
    ++r.running;
    if (thread == 0 && std::this_thread::get_id() != caller) r.wrong_thread = true;
    if (thread < 0 || thread >= team.size()) r.wrong_thread = true;
    // Some items take longer, so that others overtake them.
    if (item % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
    ++r.made[static_cast<std::size_t>(item)];
    r.by[static_cast<std::size_t>(item)] = thread;
    const int now = ++r.ahead;
    int most = r.most_ahead.load();
    while (now > most && !r.most_ahead.compare_exchange_weak(most, now)) {
    }
    --r.running;
  };
  const auto consume = [&](int item) {
    if (std::this_thread::get_id() != caller) r.wrong_thread = true;
    if (r.made[static_cast<std::size_t>(item)] != 1) r.unfinished = true;
    --r.ahead;
    r.order.push_back(item);
    if (item == raise) throw std::runtime_error("consumer failed");
    return item != stop;
  };
  return team.run(count, window, produce, consume);
}

std::vector<int> up_to(int count) {
  std::vector<int> items;
  for (int i = 0; i < count; ++i) items.push_back(i);
  return items;
}

TEST(ThreadTeam, EveryItemIsProducedOnceAndConsumedInOrderWithinTheWindow) {
  for (const int threads : {1, 2, 4, 9}) {
    for (const int window : {1, 3, 16, 1000}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, window " + std::to_string(window));
      Team team(threads);
      EXPECT_EQ(team.size(), threads);
      for (int round = 0; round < 2; ++round) {  // a team runs again
        Seen r(120);
        EXPECT_TRUE(run(team, r, 120, window));
        EXPECT_EQ(r.order, up_to(120));
        EXPECT_EQ(r.made, std::vector<int>(120, 1));
        EXPECT_LE(r.most_ahead.load(), window);
        EXPECT_FALSE(r.wrong_thread);
        EXPECT_FALSE(r.unfinished);
      }
    }
  }
}

TEST(ThreadTeam, AConsumerThatStopsEndsTheRunOnceTheItemsBegunAreDone) {
  Team team(4);
  Seen r(200);
  EXPECT_FALSE(run(team, r, 200, 8, 50));
  EXPECT_EQ(r.order, up_to(51));
  EXPECT_EQ(r.running.load(), 0) << "an item was still being produced";
  for (int i = 0; i < 200; ++i) {
    // Nothing begins more than the window after the last item consumed.
    if (i >= 50 + 8) {
      EXPECT_EQ(r.made[static_cast<std::size_t>(i)], 0) << "item " << i;
    }
    EXPECT_LE(r.made[static_cast<std::size_t>(i)], 1) << "item " << i;
  }
}

TEST(ThreadTeam, AConsumerThatThrowsPassesItOnOnceTheItemsBegunAreDone) {
  Team team(5);
  Seen r(100);
  EXPECT_THROW(run(team, r, 100, 10, -1, 20), std::runtime_error);
  EXPECT_EQ(r.order, up_to(21));
  EXPECT_EQ(r.running.load(), 0);
  // The team still works.
  Seen again(30);
  EXPECT_TRUE(run(team, again, 30, 4));
  EXPECT_EQ(again.order, up_to(30));
}

TEST(ThreadTeam, ATeamWhoseThreadsDoNotStartWorksOnTheCallersThread) {
  for (const int startable : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(startable) + " startable");
    Team team(6, startable);
    EXPECT_EQ(team.size(), 1 + startable);
    Seen r(40);
    EXPECT_TRUE(run(team, r, 40, 3));
    EXPECT_EQ(r.order, up_to(40));
    if (startable == 0) {
      EXPECT_EQ(r.by, std::vector<int>(40, 0));
    }
    EXPECT_FALSE(r.wrong_thread);
  }
}

TEST(ThreadTeam, ForEachProducesEveryItemOnceOnAnyThread) {
  for (const int threads : {1, 3, 8}) {
    Team team(threads);
    for (const int count : {0, 1, 5, 500}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " items");
      std::vector<std::atomic<int>> made(static_cast<std::size_t>(count));
      std::atomic<bool> wrong_thread{false};
      const auto produce = [&](int item, int thread) {
        if (thread < 0 || thread >= team.size()) wrong_thread = true;
        if (item % 11 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        ++made[static_cast<std::size_t>(item)];
      };
      team.for_each(count, produce);
      for (int i = 0; i < count; ++i) EXPECT_EQ(made[static_cast<std::size_t>(i)].load(), 1) << "item " << i;
      EXPECT_FALSE(wrong_thread);
    }
  }
}

TEST(ThreadTeam, NoItemsAndEmptyTeams) {
  Team none(0);
  EXPECT_EQ(none.size(), 1);
  Team team(3);
  Seen r(0);
  EXPECT_TRUE(run(team, r, 0, 5));
  EXPECT_TRUE(r.order.empty());
}

}  // namespace
