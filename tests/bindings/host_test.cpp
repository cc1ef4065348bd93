// The Octave and R packages' host of the library: each report kept on the
// calling thread, given back by one call and by no other, and its kind.
#include "bindings/host.h"
#include "bindings/loaded.h"
#include "bindings/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string>
#include <thread>
#include <vector>

#include "client/client.h"
#include "formats/vocabulary.h"

namespace {

// Exercises what the bindings put around the library: sorting a report's text into a kind of
// failure, collecting reports per thread, finding a loaded block from a graph field, and checking
// and printing numbers. A Reports object is made before each load that matters, because take()
// returns what was reported on its thread since then and empties it. The load tests compare raw
// blocks of a Loaded with the copies that its graph() makes.
TEST(BindingsHost, KindsOfTheLibrarysReports) {
  struct Case {
    const char *report;
    gfbind::Failure failure;
  };
  const Case cases[] = {
      {"Running out of memory", gfbind::Failure::memory},
      {"Unable to open file \"/x/g.graph\"", gfbind::Failure::access},
      {"Unable to write file in directory /x, check access", gfbind::Failure::access},
      {"Unable to write file \"/x/g.graph\": Permission denied", gfbind::Failure::access},
      {"Unable to load graph. The file \"/x/g.graph\" changed while it was read", gfbind::Failure::access},
      {"Could not get current working directory: No such file or directory\n", gfbind::Failure::access},
      {"Bad graph file. Line 2: the graph type is missing", gfbind::Failure::bad_file},
      {"Bad graph file. Node \"a\" is duplicated (line 14)", gfbind::Failure::bad_file},
      {"Unable to save graph. Arc \"a3\" has tail node 9, not between 1 and 8", gfbind::Failure::bad_file},
      {"Unable to load graph. The path length -1 is negative", gfbind::Failure::bad_file},
      {"", gfbind::Failure::bad_file},
  };
  for (const Case &c : cases) EXPECT_EQ(gfbind::failure_of(c.report), c.failure) << c.report;
  EXPECT_STREQ(gfbind::failure_name(gfbind::Failure::bad_file), "bad_file");
  EXPECT_STREQ(gfbind::failure_name(gfbind::Failure::access), "access");
  EXPECT_STREQ(gfbind::failure_name(gfbind::Failure::memory), "memory");
}

TEST(BindingsHost, ReportsAreTheCallingThreadsAndTakenOnce) {
  // No such file exists, so this load leaves one report on the calling thread. The second thread
  // then loads a good file and must see nothing, although the first report is still waiting. The
  // join comes before other_thread is read, so the two threads do not touch it at once.
  const std::string missing = std::string(GRAPHFILE_SOURCE_DIR) + "/tests/bindings/data/nosuch";
  gfbind::Reports reports;
  const gfclient::Loaded failed = gfclient::load(gfclient::Text(missing));
  std::vector<std::string> other_thread;
  std::thread([&] {
    gfbind::Reports mine;
    const gfclient::Loaded loaded =
        gfclient::load(gfclient::Text(std::string(GRAPHFILE_SOURCE_DIR) + "/samples/transport"));
    other_thread = mine.take();
  }).join();
  EXPECT_TRUE(other_thread.empty());
  const std::vector<std::string> texts = reports.take();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0],
            "Unable to open file \"" + std::string(GRAPHFILE_SOURCE_DIR) + "/tests/bindings/data/nosuch.graph\"");
  EXPECT_TRUE(reports.take().empty());
  {
    gfbind::Reports fresh;  // starts empty whatever was left
    const gfclient::Loaded again = gfclient::load(gfclient::Text(missing));
  }
  // The load just above left its report untaken; a new Reports must drop it and not hand it to the
  // next caller.
  EXPECT_TRUE(gfbind::Reports().take().empty());
}

// Each field's block, found through the call layer's pairing, holds what
// Loaded::graph() copies into that field; the scalars likewise.
TEST(BindingsLoaded, EveryFieldsBlockIsTheFieldsValues) {
  gfbind::Reports reports;
  const gfclient::Loaded loaded =
      gfclient::load(gfclient::Text(std::string(GRAPHFILE_SOURCE_DIR) + "/tests/bindings/data/odd"));
  ASSERT_TRUE(reports.take().empty());
  const gfclient::Graph g = loaded.graph();
  const gfclient::Graph scalars = gfclient::scalars_of(loaded);
  EXPECT_EQ(scalars.name, "odd");
  EXPECT_TRUE(scalars.node_name.empty() && scalars.tail.empty());
  for (const gfformats::Attribute &a : gfformats::graph_fields) EXPECT_EQ(scalars.*a.graph_field, g.*a.graph_field);
  // One member pointer serves both sides: it picks the vector in the copied graph and finds the
  // raw block in the load. A block carries no length, so the vector's size says how far to read.
  const auto same_ints = [&](std::vector<int> gfclient::Graph::*field, const char *what) {
    const int *block = gfbind::loaded_array(loaded, field);
    ASSERT_NE(block, nullptr) << what;
    EXPECT_EQ(std::vector<int>(block, block + (g.*field).size()), g.*field) << what;
  };
  same_ints(&gfclient::Graph::tail, "tail");
  same_ints(&gfclient::Graph::head, "head");
  // Starts at 2 for tail and head, which are checked by hand above. Each attribute that is not
  // derived adds one, and the total must equal array_count, so an array left out of the tables
  // makes the test fail.
  std::size_t seen = 2;
  const auto check = [&](const gfformats::Attribute &a) {
    if (a.ints != nullptr) same_ints(a.ints, a.name.data());
    if (a.reals != nullptr) {
      const double *block = gfbind::loaded_array(loaded, a.reals);
      ASSERT_NE(block, nullptr) << a.name;
      EXPECT_EQ(std::vector<double>(block, block + (g.*a.reals).size()), g.*a.reals) << a.name;
    }
    if (a.texts != nullptr) {
      char **names = gfbind::loaded_names(loaded, a.texts);
      ASSERT_NE(names, nullptr) << a.name;
      for (std::size_t i = 0; i < (g.*a.texts).size(); ++i) EXPECT_EQ(names[i], (g.*a.texts)[i]) << a.name;
    }
    seen += a.derived ? 0 : 1;
  };
  for (const gfformats::Attribute &a : gfformats::node_attributes) check(a);
  for (const gfformats::Attribute &a : gfformats::arc_attributes) check(a);
  EXPECT_EQ(seen, gfclient::array_count);
}

// A block taken by its place is the caller's: the load then holds none
// there, and releases the others.
TEST(BindingsLoaded, ATakenArrayIsTheCallersAlone) {
  gfbind::Reports reports;
  gfclient::Loaded loaded = gfclient::load(gfclient::Text(std::string(GRAPHFILE_SOURCE_DIR) + "/samples/transport"));
  ASSERT_TRUE(reports.take().empty());
  const std::size_t index = gfbind::array_index(&gfclient::Graph::arc_width);
  const int *expected = gfbind::loaded_array(loaded, &gfclient::Graph::arc_width);
  // Taking the block clears the load's own pointer, so the destructor of the Loaded has nothing to
  // free there and a second take gives null. The block must then be released by hand, which the
  // last line does.
  void *taken = loaded.take_array(index);
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(loaded.arc_width, nullptr);
  EXPECT_EQ(gfbind::loaded_array(loaded, &gfclient::Graph::arc_width), nullptr);
  EXPECT_EQ(static_cast<const int *>(taken)[0], 2);
  EXPECT_EQ(loaded.take_array(index), nullptr);
  gfbind::release(taken);
}

TEST(BindingsValues, IntegersAndHowARefusalShowsANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Written as a subtraction because 2147483648 does not fit in an int, so its negation would have
  // a wider type. This and the next line are the two ends of the accepted range; the refused
  // values begin one step beyond each.
  EXPECT_EQ(gfbind::integer_of(-2147483648.0), -2147483647 - 1);
  EXPECT_EQ(gfbind::integer_of(2147483647.0), 2147483647);
  EXPECT_EQ(gfbind::integer_of(-0.0), 0);
  for (const double refused : {2147483648.0, -2147483649.0, 1.5, nan, HUGE_VAL, -HUGE_VAL}) {
    EXPECT_FALSE(gfbind::integer_of(refused)) << refused;
  }
  struct Case {
    double value;
    const char *text;
  };
  // The texts are short forms, not fixed digits: 0.1 stays 0.1, while a third shows sixteen
  // digits. 2147483648 appears without an exponent, so a refused integer reads as the user typed
  // it.
  const Case cases[] = {{1.5, "1.5"},        {2147483648.0, "2147483648"},
                        {0.1, "0.1"},        {1.0 / 3, "0.3333333333333333"},
                        {-1e300, "-1e+300"}, {nan, "NaN"},
                        {HUGE_VAL, "inf"}};
  for (const Case &c : cases) EXPECT_EQ(gfbind::number_text(c.value), c.text);
}

}  // namespace
