// Replays every input kept for the exchange formats' fuzz targets (the seeds
// of fuzz/corpus/<format>/ and the findings of fuzz/regressions/<format>/)
// through the checks the targets run, so a finding stays fixed in every
// normal test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/format_checks.h"
#include "graph_fixture.h"

namespace {

namespace fs = std::filesystem;

struct KeptInput {
  std::string format;
  fs::path file;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeptInput; a failing case then shows its path instead of a dump of the object's bytes.
void PrintTo(const KeptInput &input, std::ostream *out) {
  *out << input.file.string();
}

std::vector<KeptInput> kept_inputs() {
  std::vector<KeptInput> inputs;
  for (const std::string &format : formatcheck::format_target_names()) {
    for (const char *kind : {"corpus", "regressions"}) {
      const fs::path dir = fs::path(GRAPHFILE_SOURCE_DIR) / "fuzz" / kind / format;
      // A format may lack either directory; directory_iterator would throw on a missing one.
      if (!fs::is_directory(dir)) continue;
      for (const auto &entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !name.starts_with('.') && !name.starts_with("README")) {
          inputs.push_back({format, entry.path()});
        }
      }
    }
  }
  // Directory iteration has no specified order. Sorting by path keeps the index that test_name()
  // appends the same from run to run while the set of files is unchanged.
  std::sort(inputs.begin(), inputs.end(), [](const KeptInput &a, const KeptInput &b) { return a.file < b.file; });
  return inputs;
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// Replacing the other characters can make two names equal, as "a-b" and "a.b" both become "a_b",
// so the index at the end keeps them apart.
std::string test_name(const testing::TestParamInfo<KeptInput> &info) {
  std::string name = info.param.format + "_" + info.param.file.filename().string();
  for (char &c : name) {
    // The cast matters for file names with non-ASCII bytes: isalnum is undefined for negative
    // values other than EOF.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name + "_" + std::to_string(info.index);
}

class KeptFormatInput : public testing::TestWithParam<KeptInput> {};

TEST_P(KeptFormatInput, KeepsEveryContract) {
  const std::string bytes = fixture::read_file(GetParam().file);
  const formatcheck::Findings findings =
      formatcheck::check_format(GetParam().format, reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
  std::string text;
  for (const std::string &f : findings) text += "\n  - " + f;
  EXPECT_TRUE(findings.empty()) << GetParam().file.string() << text;
}

INSTANTIATE_TEST_SUITE_P(Replay, KeptFormatInput, testing::ValuesIn(kept_inputs()), test_name);

// The list the fuzz build and the hardening script make their targets from
// names every reader the program registers, and nothing else.
TEST(FormatFuzzCorpus, TheTargetListNamesEveryRegisteredReader) {
  std::vector<std::string> listed;
  std::istringstream lines(fixture::read_file(fs::path(GRAPHFILE_SOURCE_DIR) / "fuzz/format_targets.txt"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    std::istringstream fields(line);
    std::string name;
    long length = 0;
    // A line with a name but no number leaves length at 0, which the check below reports.
    fields >> name >> length;
    EXPECT_GT(length, 0) << line;
    listed.push_back(name);
  }
  // Vectors compare element by element, so the file must also list the names in the order
  // format_target_names() gives them.
  EXPECT_EQ(listed, formatcheck::format_target_names());
}

// kept_inputs() passes over a missing directory silently; a format left with no input at all is
// caught here.
TEST(FormatFuzzCorpus, EveryTargetHasSeeds) {
  const std::vector<KeptInput> inputs = kept_inputs();
  for (const std::string &format : formatcheck::format_target_names()) {
    EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(), [&](const KeptInput &in) { return in.format == format; }))
        << "fuzz/corpus/" << format << " holds no seed";
  }
}

}  // namespace
