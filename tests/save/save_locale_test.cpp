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
#include "test_catalogue.h"

namespace {

namespace fs = std::filesystem;

using fixture::german;
using fixture::LocaleScope;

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
      savetest::expect_cerro(capture, "Kann keine Datei im Verzeichnis " + dir.str() +
                                          "/none schreiben, Zugriff pr\xc3\xbc"
                                          "fen");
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
