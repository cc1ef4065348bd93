// The other heap: the library's own C++ allocations (paths, names, its read
// and write blocks, the node index) come from operator new, and a host out
// of memory makes them throw.  This test replaces the global operator new to
// fail the k-th allocation that the library itself makes, for every k from
// 1 until a save or a load of a few dozen nodes and arcs needs no more.
// Nothing may escape the C boundary as an exception: each run succeeds or
// reports "Running out of memory" once, leaves no host-heap block, no file
// handle and no temporary file behind, and a failed save keeps the file
// that stood there.
//
// It is an executable of its own, since replacing operator new is a
// process-wide act; valgrind, which replaces operator new itself, does not
// run it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"

namespace {

namespace fs = std::filesystem;

// Per thread: allocations by the library counted, and the one to fail.
thread_local long library_allocations = -1;  // -1: not counting
thread_local long fail_at = 0;               // 0: none
thread_local bool classifying = false;

// Whether the allocation being made comes from the library: the first frame
// of the stack that lies in one of our shared objects decides, so that
// allocations of the host (its messages, its bookkeeping) and of the test
// itself never fail.
bool called_by_library() {
  void *frames[64];
  const int count = ::backtrace(frames, 64);
  for (int i = 1; i < count; ++i) {
    Dl_info info{};
    if (::dladdr(frames[i], &info) == 0 || info.dli_fname == nullptr) continue;
    const char *name = std::strrchr(info.dli_fname, '/');
    name = name != nullptr ? name + 1 : info.dli_fname;
    if (std::strncmp(name, "libgraphfile-minihost", 21) == 0) return false;
    if (std::strncmp(name, "libgraphfile.so", 15) == 0) return true;
  }
  return false;
}

bool should_fail() {
  if (fail_at == 0 && library_allocations < 0) return false;
  if (classifying) return false;  // backtrace and dladdr may allocate
  classifying = true;
  const bool library = called_by_library();
  classifying = false;
  if (!library) return false;
  ++library_allocations;
  return library_allocations == fail_at;
}

void *allocate(std::size_t size) {
  if (should_fail()) throw std::bad_alloc();
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void *operator new(std::size_t size) {
  return allocate(size);
}
void *operator new[](std::size_t size) {
  return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void *block) noexcept {
  std::free(block);
}
void operator delete[](void *block) noexcept {
  std::free(block);
}
void operator delete(void *block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void *block, std::size_t) noexcept {
  std::free(block);
}

namespace {

constexpr const char *out_of_memory = "Running out of memory";

// Counting and failing apply only between arm() and disarm().
void arm(long k) {
  library_allocations = 0;
  fail_at = k;
}
long disarm() {
  const long made = library_allocations;
  fail_at = 0;
  library_allocations = -1;
  return made;
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  if (DIR *dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

gfclient::Graph sweep_graph() {
  return fixture::generated(30, 40, 11);
}

// A directory whose path is too long for a string's inline buffer, so that
// every copy of the current directory's path is an allocation too.
const char *const long_name = "a-directory-whose-name-is-longer-than-any-inline-string-buffer";

class CxxAllocSweep : public ::testing::Test {
 protected:
  CxxAllocSweep() {
    disarm();
    fs::create_directory(dir);
  }
  ~CxxAllocSweep() override { disarm(); }

  // For k from 1 to `allocations` + 1, runs `call` with the library's kth
  // allocation failing (none, past the last), then `check` with whether
  // that was the whole call and what `call` gave back, still alive.  Every
  // call but the whole one reports only that memory ran out, that one
  // nothing; none leaves host-heap blocks, bad frees or descriptors behind.
  template <class Call, class Check>
  void sweep(long allocations, const Call &call, const Check &check) {
    const std::size_t blocks = minihost::live_total().blocks;
    const std::size_t bad_frees = minihost::bad_frees();
    const std::size_t descriptors = open_descriptors();
    for (long k = 1; k <= allocations + 1; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(allocations) + " fails");
      {
        minihost::Capture capture;
        arm(k);
        const auto kept = call();
        disarm();
        const bool whole = k == allocations + 1;
        if (whole) {
          EXPECT_TRUE(capture.texts().empty()) << capture.texts().front();
        } else {
          EXPECT_EQ(capture.texts(), std::vector<std::string>{out_of_memory});
        }
        check(whole, kept);
      }
      EXPECT_EQ(minihost::live_total().blocks, blocks) << "blocks left behind";
      EXPECT_EQ(minihost::bad_frees(), bad_frees);
      EXPECT_EQ(open_descriptors(), descriptors) << "a file was left open";
    }
  }

  const gfclient::Graph graph = sweep_graph();
  fixture::TempDir root;
  const fs::path dir = root / long_name;
};

TEST_F(CxxAllocSweep, SaveFailingAtEveryLibraryAllocation) {
  // The save runs in its directory and names the file alone, so that it
  // takes the current directory's path.  The whole save it is measured by
  // replaces a file of a path of the same shape: the walk of the path's
  // links allocates by its components.
  const std::string earlier = "an earlier file\n";
  const std::string path = "g.graph";
  fixture::TempDir reference_root;
  const fs::path reference_dir = reference_root / long_name;
  fs::create_directory(reference_dir);
  fixture::write_file(reference_dir / "g.graph", earlier);
  long allocations = 0;
  {
    const fixture::CurrentDir in_reference(reference_dir);
    arm(0);
    fixture::save(graph, path);
    allocations = disarm();
  }
  const std::string reference = fixture::read_file(reference_dir / "g.graph");
  const fixture::CurrentDir in_dir(dir);
  fixture::write_file(dir / "g.graph", earlier);
  ASSERT_GT(allocations, 0) << "the library's allocations are not seen";

  sweep(
      allocations,
      [&] {
        gfclient::SaveBuffers buffers;
        EXPECT_NO_THROW(buffers = fixture::save(graph, path));
        return buffers;
      },
      [&](bool whole, const gfclient::SaveBuffers &) {
        EXPECT_EQ(fixture::read_file(dir / "g.graph"), whole ? reference : earlier);
        EXPECT_EQ(fixture::entries(dir), std::vector<std::string>{"g.graph"}) << "a temporary file was left";
      });
  RecordProperty("save_allocations_swept", std::to_string(allocations));
}

TEST_F(CxxAllocSweep, LoadFailingAtEveryLibraryAllocation) {
  fixture::save(graph, (dir / "g.graph").string());
  // A bare name: the load takes the current directory's path.
  const fixture::CurrentDir in_dir(dir);
  const std::string path = "g";

  long allocations = 0;
  {
    arm(0);
    const gfclient::Loaded whole = fixture::load(path);
    allocations = disarm();
    ASSERT_EQ(whole.arc_count, graph.arc_count());
  }
  ASSERT_GT(allocations, 0) << "the library's allocations are not seen";

  sweep(
      allocations, [&] { return fixture::load(path); },
      [&](bool whole, const gfclient::Loaded &loaded) {
        if (whole) {
          EXPECT_EQ(loaded.node_count_copy, graph.node_count());
          EXPECT_EQ(loaded.arc_count, graph.arc_count());
        }
      });
  RecordProperty("load_allocations_swept", std::to_string(allocations));
}

}  // namespace
