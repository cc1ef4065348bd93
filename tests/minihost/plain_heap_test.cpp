// The minimal host's plain heap, which the benchmark switches to for the
// rest of the process.  It keeps only totals, so
// each block must carry its own size; these tests check that the totals come
// back exactly and that a block's every byte is the caller's.  A process of
// its own: the switch cannot be undone.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "graphfile_host.h"
#include "minihost.h"

namespace {

class PlainHeap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(minihost::use_plain_heap()); }
};

TEST_F(PlainHeap, TotalsFollowEveryBlockAndComeBackToWhereTheyWere) {
  const minihost::Usage before = minihost::live_total();
  // Sizes around malloc's chunk steps, where a size kept beside the block
  // could overlap the caller's bytes or the next chunk.
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 80; ++size) sizes.push_back(size);
  for (const std::size_t size : {127, 128, 129, 4095, 4096, 4097, 1 << 17, (1 << 17) + 1, 1 << 20}) {
    sizes.push_back(size);
  }
  std::vector<unsigned char *> blocks;
  std::size_t bytes = 0;
  for (const std::size_t size : sizes) {
    auto *block = static_cast<unsigned char *>(MyHeapAlloc(size, "plain", __LINE__));
    ASSERT_NE(block, nullptr) << size;
    std::memset(block, 0xA5, size);  // every byte is the caller's
    blocks.push_back(block);
    bytes += size;
  }
  EXPECT_EQ(minihost::live_total().blocks, before.blocks + sizes.size());
  EXPECT_EQ(minihost::live_total().bytes, before.bytes + bytes);
  EXPECT_GE(minihost::peak_total_bytes(), before.bytes + bytes);

  // Written over, the blocks still give back their own sizes.
  for (std::size_t i = 0; i < blocks.size(); i += 2) MyHeapFree(blocks[i], "plain", __LINE__);
  std::size_t left = 0;
  for (std::size_t i = 1; i < blocks.size(); i += 2) left += sizes[i];
  EXPECT_EQ(minihost::live_total().bytes, before.bytes + left);
  for (std::size_t i = 1; i < blocks.size(); i += 2) MyHeapFree(blocks[i], "plain", __LINE__);
  EXPECT_EQ(minihost::live_total().blocks, before.blocks);
  EXPECT_EQ(minihost::live_total().bytes, before.bytes);
}

TEST_F(PlainHeap, SmallBlocksKeepToThemselvesAcrossArenas) {
  // Enough small blocks of each size class to fill several of the heap's
  // arenas, each filled with a pattern of its own: a block that overlapped a
  // neighbour, or a size byte inside a caller's bytes, would show.
  const minihost::Usage before = minihost::live_total();
  struct Held {
    unsigned char *block;
    std::size_t size;
    unsigned char fill;
  };
  std::vector<Held> held;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < 300000; ++i) {
    const std::size_t size = i % 70;  // past the largest small block too
    auto *block = static_cast<unsigned char *>(MyHeapAlloc(size, "plain", __LINE__));
    ASSERT_NE(block, nullptr);
    const auto fill = static_cast<unsigned char>(i * 7 + 1);
    std::memset(block, fill, size);
    held.push_back({block, size, fill});
    bytes += size;
  }
  EXPECT_EQ(minihost::live_total().bytes, before.bytes + bytes);
  for (const Held &h : held) {
    for (std::size_t k = 0; k < h.size; ++k) ASSERT_EQ(h.block[k], h.fill) << h.size;
  }
  // Freed in another order than taken, half on another thread.
  std::thread other([&held] {
    for (std::size_t i = 0; i < held.size(); i += 2) MyHeapFree(held[i].block, "plain", __LINE__);
  });
  for (std::size_t i = held.size(); i-- > 0;) {
    if (i % 2 == 1) MyHeapFree(held[i].block, "plain", __LINE__);
  }
  other.join();
  EXPECT_EQ(minihost::live_total().blocks, before.blocks);
  EXPECT_EQ(minihost::live_total().bytes, before.bytes);
}

TEST_F(PlainHeap, SmallBlocksAreAlignedForAnyType) {
  std::vector<void *> blocks;
  for (std::size_t size = 0; size < 80; ++size) {
    void *block = MyHeapAlloc(size, "plain", __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0U) << size;
    blocks.push_back(block);
  }
  for (void *block : blocks) MyHeapFree(block, "plain", __LINE__);
}

TEST_F(PlainHeap, BlocksMayBeFreedOnAnotherThread) {
  const minihost::Usage before = minihost::live_total();
  std::vector<void *> blocks;
  for (std::size_t size = 1; size <= 64; ++size) blocks.push_back(MyHeapAlloc(size, "plain", __LINE__));
  std::thread([&blocks] {
    for (void *block : blocks) MyHeapFree(block, "plain", __LINE__);
  }).join();
  EXPECT_EQ(minihost::live_total().blocks, before.blocks);
  EXPECT_EQ(minihost::live_total().bytes, before.bytes);
}

TEST_F(PlainHeap, NullIsIgnored) {
  const minihost::Usage before = minihost::live_total();
  MyHeapFree(nullptr, "plain", __LINE__);
  EXPECT_EQ(minihost::live_total().blocks, before.blocks);
}

TEST_F(PlainHeap, SwitchingAgainKeepsTheLiveBlocks) {
  const minihost::Usage before = minihost::live_total();
  void *block = MyHeapAlloc(8, "plain", __LINE__);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(minihost::use_plain_heap());
  EXPECT_EQ(minihost::live_total().bytes, before.bytes + 8);
  MyHeapFree(block, "plain", __LINE__);
  EXPECT_EQ(minihost::live_total().bytes, before.bytes);
}

}  // namespace
