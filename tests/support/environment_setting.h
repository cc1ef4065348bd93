// Test support: an environment variable set for a scope (GRAPHFILE_THREADS,
// which every load and save reads), and put back as it was.  For tests
// and checks that run one at a time, with no other thread reading the
// environment meanwhile (no thread of the library outlives a call).
#ifndef GRAPHFILE_TESTS_ENVIRONMENT_SETTING_H
#define GRAPHFILE_TESTS_ENVIRONMENT_SETTING_H

#include <cstdlib>
#include <optional>
#include <string>

namespace fixture {

class EnvironmentSetting {
 public:
  // Sets `name` to `value`, or unsets it when `value` is null.
  EnvironmentSetting(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    set(name, value);
  }
  ~EnvironmentSetting() { set(name_.c_str(), old_ ? old_->c_str() : nullptr); }
  EnvironmentSetting(const EnvironmentSetting &) = delete;
  EnvironmentSetting &operator=(const EnvironmentSetting &) = delete;

 private:
  static void set(const char *name, const char *value) {
#if defined(_WIN32)
    // An empty value removes the variable there.
    ::_putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};

// GRAPHFILE_THREADS set to `value` for the object's life.
class ThreadsSetting : public EnvironmentSetting {
 public:
  explicit ThreadsSetting(const char *value) : EnvironmentSetting("GRAPHFILE_THREADS", value) {}
};

}  // namespace fixture

#endif  // GRAPHFILE_TESTS_ENVIRONMENT_SETTING_H
