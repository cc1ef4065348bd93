// Replays every input kept for the fuzz targets, through the same checks the
// targets run (fuzz/checks.cpp): the seed corpora of fuzz/corpus/<target>/
// and every crash or regression input of fuzz/regressions/<target>/.  A
// finding of the fuzzers thus stays fixed in every normal test run, the
// sanitizer builds and valgrind included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "graph_fixture.h"

#ifndef GRAPHFILE_SOURCE_DIR
#error "GRAPHFILE_SOURCE_DIR must name the source tree"
#endif

namespace {

namespace fs = std::filesystem;

struct KeptInput {
  std::string target;
  std::string kind;  // "corpus" or "regressions"
  fs::path file;
};

// Files whose names start with a dot or "README" are notes, not inputs.
bool is_input(const fs::directory_entry &entry) {
  const std::string name = entry.path().filename().string();
  return entry.is_regular_file() && !name.starts_with('.') && !name.starts_with("README");
}

// Named in test output by its file, not by its bytes.
void PrintTo(const KeptInput &input, std::ostream *out) {
  *out << input.file.string();
}

std::vector<KeptInput> kept_inputs() {
  std::vector<KeptInput> inputs;
  for (const std::string &target : fuzzcheck::target_names()) {
    for (const char *kind : {"corpus", "regressions"}) {
      const fs::path dir = fs::path(GRAPHFILE_SOURCE_DIR) / "fuzz" / kind / target;
      if (!fs::is_directory(dir)) continue;
      for (const auto &entry : fs::directory_iterator(dir)) {
        if (is_input(entry)) inputs.push_back({target, kind, entry.path()});
      }
    }
  }
  std::sort(inputs.begin(), inputs.end(), [](const KeptInput &a, const KeptInput &b) { return a.file < b.file; });
  return inputs;
}

std::string test_name(const testing::TestParamInfo<KeptInput> &info) {
  std::string name = info.param.target + "_" + info.param.kind + "_" + info.param.file.filename().string();
  for (char &c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name + "_" + std::to_string(info.index);
}

class KeptFuzzInput : public testing::TestWithParam<KeptInput> {};

TEST_P(KeptFuzzInput, KeepsEveryContract) {
  const KeptInput &input = GetParam();
  const fuzzcheck::Check check = fuzzcheck::check_named(input.target);
  ASSERT_NE(check, nullptr) << "no check for " << input.target;
  const std::string bytes = fixture::read_file(input.file);
  const fuzzcheck::Findings findings = check(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
  std::string text;
  for (const std::string &f : findings) text += "\n  - " + f;
  EXPECT_TRUE(findings.empty()) << input.file.string() << text;
}

INSTANTIATE_TEST_SUITE_P(Replay, KeptFuzzInput, testing::ValuesIn(kept_inputs()), test_name);

// Each target starts from seeds of our own; an empty corpus would leave the
// fuzzers to find the file format by chance.
TEST(FuzzCorpus, EveryTargetHasSeeds) {
  const std::vector<KeptInput> inputs = kept_inputs();
  for (const std::string &target : fuzzcheck::target_names()) {
    EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(),
                            [&](const KeptInput &in) { return in.target == target && in.kind == "corpus"; }))
        << "fuzz/corpus/" << target << " holds no seed";
  }
}

}  // namespace
