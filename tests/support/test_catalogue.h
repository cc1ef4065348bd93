// Test support: the test's German locale and message catalogue, made in
// the build tree, put in force for a scope.
#ifndef GRAPHFILE_TESTS_TEST_CATALOGUE_H
#define GRAPHFILE_TESTS_TEST_CATALOGUE_H

#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string>

#ifndef GRAPHFILE_TEST_LOCALE_DIR
#error "GRAPHFILE_TEST_LOCALE_DIR must name the directory of the test locale and catalogue"
#endif

namespace fixture {

inline constexpr const char *german = "de_DE.UTF-8";
inline constexpr const char *test_domain = "graphfile-test";

// Switches the whole process to `locale` (LC_ALL) and, when asked, to the
// test's message catalogue; puts back the earlier locale, text domain and
// LANGUAGE when it goes.
class LocaleScope {
 public:
  LocaleScope(const char *locale, bool use_catalogue) {
    previous_locale_ = ::setlocale(LC_ALL, nullptr);
    previous_domain_ = ::textdomain(nullptr);
    if (const char *language = std::getenv("LANGUAGE")) previous_language_ = language;
    // LANGUAGE would take precedence over the locale in choosing a catalogue.
    ::unsetenv("LANGUAGE");
    // The locale lives in the build tree; the test runner sets LOCPATH, and
    // this lets the test run by hand as well.
    ::setenv("LOCPATH", GRAPHFILE_TEST_LOCALE_DIR, 0);
    ok_ = ::setlocale(LC_ALL, locale) != nullptr;
    if (use_catalogue) {
      ::bindtextdomain(test_domain, GRAPHFILE_TEST_LOCALE_DIR);
      ::textdomain(test_domain);
    }
  }
  ~LocaleScope() {
    ::textdomain(previous_domain_.c_str());
    ::setlocale(LC_ALL, previous_locale_.c_str());
    if (previous_language_) ::setenv("LANGUAGE", previous_language_->c_str(), 1);
  }
  LocaleScope(const LocaleScope &) = delete;
  LocaleScope &operator=(const LocaleScope &) = delete;

  bool ok() const { return ok_; }

 private:
  std::string previous_locale_;
  std::string previous_domain_;
  std::optional<std::string> previous_language_;
  bool ok_ = false;
};

}  // namespace fixture

#endif  // GRAPHFILE_TESTS_TEST_CATALOGUE_H
