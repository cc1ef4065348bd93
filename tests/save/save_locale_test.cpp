// saveg_ under a real locale: its reports pass through gettext and come out
// translated by a compiled catalogue (a faulty translation falling back to
// the English text), and under a locale with a decimal comma the file's
// numbers keep their decimal point.
#include <gtest/gtest.h>

#include <libintl.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "graph_fixture.h"
#include "minihost.h"
#include "save_support.h"

#ifndef GRAPHFILE_TEST_LOCALE_DIR
#error "GRAPHFILE_TEST_LOCALE_DIR must name the directory of the test locale and catalogue"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char *german = "de_DE.UTF-8";
constexpr const char *test_domain = "graphfile-test";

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

TEST(SaveLocale, ReportsPassThroughTheMessageCatalogue) {
  fixture::TempDir dir;
  const savetest::DisarmFailures disarm;
  {
    const LocaleScope scope(german, true);
    ASSERT_TRUE(scope.ok()) << "setlocale(LC_ALL, \"" << german << "\") failed; LOCPATH=" << GRAPHFILE_TEST_LOCALE_DIR;
    {
      gfclient::Graph g = fixture::worked_example();
      fixture::add_node(g, {.name = "A"});
      minihost::Capture capture;
      savetest::save(g, dir.str());
      savetest::expect_cerro(capture, "Fehlerhafte Graphdatei. Knoten \"A\" ist doppelt");
    }
    {
      minihost::Capture capture;
      savetest::save(fixture::worked_example(), (dir / "none/x.graph").string());
      savetest::expect_cerro(capture,
                             "Kann keine Datei im Verzeichnis " + dir.str() + "/none schreiben, Zugriff pr\xc3\xbc" "fen");
    }
    {
      minihost::fail_nth_alloc(1);
      minihost::Capture capture;
      savetest::save(fixture::worked_example(), dir.str());
      savetest::expect_cerro(capture, "Zu wenig Speicher");
    }
    {
      gfclient::Graph g = fixture::worked_example();
      g.node_name[1].clear();
      minihost::Capture capture;
      savetest::save(g, dir.str());
      savetest::expect_cerro(capture, "Graph nicht gespeichert. Knoten 2 hat keinen Namen");
    }
    {
      // The catalogue's translation of this message reads a string where the
      // message passes a number: the English text is used instead.
      gfclient::Graph g = fixture::worked_example();
      g.arc_name[0].clear();
      minihost::Capture capture;
      savetest::save(g, dir.str());
      savetest::expect_cerro(capture, "Unable to save graph. Arc 1 has no name");
    }
    {
      // A message the catalogue lacks stays English.
      gfclient::Graph g = fixture::worked_example();
      g.tail[0] = 9;
      minihost::Capture capture;
      savetest::save(g, dir.str());
      savetest::expect_cerro(capture, "Unable to save graph. Arc \"AB\" has tail node 9, not between 1 and 2");
    }
  }
  // With the locale put back the same report is English again.
  gfclient::Graph g = fixture::worked_example();
  fixture::add_node(g, {.name = "A"});
  minihost::Capture capture;
  savetest::save(g, dir.str());
  savetest::expect_cerro(capture, "Bad graph file. Node \"A\" is duplicated");
  EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{});
}

TEST(SaveLocale, DecimalCommaLocaleStillWritesADecimalPoint) {
  fixture::TempDir dir;
  const LocaleScope scope(german, false);
  ASSERT_TRUE(scope.ok()) << "setlocale(LC_ALL, \"" << german << "\") failed; LOCPATH=" << GRAPHFILE_TEST_LOCALE_DIR;
  // The locale is in force: printf itself now writes a comma.
  char probe[32];
  std::snprintf(probe, sizeof probe, "%e", 1.5);
  ASSERT_EQ(std::string(probe), "1,500000e+00");

  for (const bool directed : {true, false}) {
    SCOPED_TRACE(directed ? "directed" : "undirected");
    gfclient::Graph g = fixture::worked_example();
    g.directed = directed ? 1 : 0;
    minihost::Capture capture;
    savetest::save(g, (dir / "comma.graph").string());
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(fixture::read_file(dir / "comma.graph"), fixture::worked_example_text(directed));
  }
  // A larger graph as well, against the reference made in the C locale.
  const gfclient::Graph big = fixture::generated(100, 300, 11);
  savetest::save(big, (dir / "big.graph").string());
  EXPECT_EQ(fixture::read_file(dir / "big.graph"), savetest::reference_text(big));
}

}  // namespace
