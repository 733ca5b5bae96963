// The pool under Bullet's allocations: blocks that do not overlap, come back for reuse, and
// leave larger or foreign blocks to the C library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/physics/bullet_pool.h"

namespace nm {
namespace {

TEST(BulletPool, BlocksOfEverySizeAreDistinctAlignedAndReused) {
  const size_t sizes[] = {1, 16, 17, 100, 512, 1000, 4096};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 300; ++i) {  // more than one slab of the small sizes
      auto* b = static_cast<unsigned char*>(bulletpool::allocate(size));
      ASSERT_TRUE(b);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
      std::memset(b, i & 0xff, size);
      blocks.push_back(b);
    }
    // Every block kept what was written to it: none overlaps another.
    for (int i = 0; i < 300; ++i) EXPECT_EQ(blocks[i][size - 1], i & 0xff) << i;
    const std::set<unsigned char*> before(blocks.begin(), blocks.end());
    for (unsigned char* b : blocks) bulletpool::release(b);
    const size_t slabs = bulletpool::slabCount();
    for (int i = 0; i < 300; ++i) {
      auto* b = static_cast<unsigned char*>(bulletpool::allocate(size));
      EXPECT_TRUE(before.count(b)) << "a freed block comes back";
      blocks[i] = b;
    }
    EXPECT_EQ(bulletpool::slabCount(), slabs) << "the pool did not grow to serve freed sizes";
    for (unsigned char* b : blocks) bulletpool::release(b);
  }
}

TEST(BulletPool, LargeAndForeignBlocksGoToTheCLibrary) {
  const size_t slabs = bulletpool::slabCount();
  void* big = bulletpool::allocate(64 * 1024);
  ASSERT_TRUE(big);
  std::memset(big, 1, 64 * 1024);
  bulletpool::release(big);
  // Taken before the pool was installed: released to free as well.
  bulletpool::release(std::malloc(48));
  bulletpool::release(nullptr);
  EXPECT_EQ(bulletpool::slabCount(), slabs);
}

}  // namespace
}  // namespace nm
