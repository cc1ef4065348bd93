// Test support: the process's locale set for a scope.
#ifndef GRAPHFILE_TESTS_PROCESS_LOCALE_H
#define GRAPHFILE_TESTS_PROCESS_LOCALE_H

#include <clocale>
#include <string>

namespace fixture {

// Makes `name` the locale of the whole process (LC_ALL) for the object's
// life; ok() tells whether it was there to take.  A locale loaded from files
// is taken with setlocale rather than newlocale: glibc never frees part of
// what newlocale loads.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char *name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  ProcessLocale(const ProcessLocale &) = delete;
  ProcessLocale &operator=(const ProcessLocale &) = delete;
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

}  // namespace fixture

#endif  // GRAPHFILE_TESTS_PROCESS_LOCALE_H
