// loadg_'s reports of names under a translating host: each is the
// catalogue's translation of the message, filled in and nothing added, and
// the call layer still finds the line the report is about.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client.h"
#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"
#include "test_catalogue.h"

namespace {

struct NameCase {
  const char *name;
  int line;                 // the worked example's line replaced
  const char *replacement;  // and what it becomes
  const char *english;
  const char *german;
  long long reported_line;
};

const NameCase name_cases[] = {
    {"duplicated node", 23, "A", "Bad graph file. Node \"A\" is duplicated",
     "Fehlerhafte Graphdatei. Knoten \"A\" ist doppelt", 23},
    {"missing head", 12, "AB A Q 0 1 3 12", "Bad graph file. Node \"Q\" referenced by arc \"AB\" not found",
     "Fehlerhafte Graphdatei. Knoten \"Q\", auf den Kante \"AB\" verweist, fehlt", 12},
};

TEST(LoadLocale, NameReportsAreTheCataloguesTextsAndTheirLinesAreFound) {
  fixture::TempDir dir;
  for (const NameCase &c : name_cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir / "g.graph").string();
    fixture::write_file(file, loadtest::with_line(fixture::worked_example_text(), c.line, c.replacement));
    for (const bool translated : {true, false}) {
      SCOPED_TRACE(translated ? "German" : "English");
      std::vector<std::string> texts;
      {
        const fixture::LocaleScope scope(fixture::german, translated);
        ASSERT_TRUE(scope.ok());
        const minihost::Capture capture;
        const gfclient::Loaded loaded = gfclient::load(file);
        texts = capture.texts();
        ASSERT_EQ(texts.size(), 1u);
        // Under the same catalogue, as a host would ask.
        EXPECT_EQ(gfclient::report_line(file, texts[0]), c.reported_line);
      }
      EXPECT_EQ(texts[0], translated ? c.german : c.english);
    }
  }
}

}  // namespace
