// A directory of the fuzz checks' own for the files they write, in memory
// when the system has one (/dev/shm), so that an input costs no disk write;
// removed with everything in it when the object goes.
#ifndef GRAPHFILE_FUZZ_WORKSPACE_H
#define GRAPHFILE_FUZZ_WORKSPACE_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <system_error>

namespace fuzzcheck {

class Workspace {
 public:
  // A fresh directory named after `prefix`, with the subdirectories `subs`.
  // Aborts when none can be made: the checks cannot run without it.
  Workspace(const char *prefix, std::initializer_list<const char *> subs) {
    namespace fs = std::filesystem;
    std::error_code ignored;
#if defined(_WIN32)
    // No mkdtemp: a random name, taken only when it is new.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
      const fs::path candidate = fs::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(random()));
      if (fs::create_directory(candidate, ignored)) root_ = candidate;
    }
    if (root_.empty()) {
      std::perror("fuzz checks: no workspace");
      std::abort();
    }
#else
    const fs::path base = fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK | X_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("fuzz checks: mkdtemp");
      std::abort();
    }
    root_ = pattern;
#endif
    for (const char *sub : subs) fs::create_directory(root_ / sub);
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  const std::filesystem::path &root() const {
    return root_;
  }
  std::filesystem::path dir(const char *sub) const {
    return root_ / sub;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace fuzzcheck

#endif  // GRAPHFILE_FUZZ_WORKSPACE_H
