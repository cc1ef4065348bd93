// The library's binary interface as the dynamic linker sees it: which
// symbols it defines, which host services it leaves for the process to
// supply, its SONAME and the libraries it needs.  The built library is
// examined with nm and readelf.
#include <gtest/gtest.h>

#include <link.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string library = GRAPHFILE_LIBRARY_PATH;

struct Output {
  int status = -1;  // exit status of the command, -1 if it did not run
  std::string text;
};

// Runs a command through the shell in the C locale, taking its standard
// output.
Output run(const std::string &command) {
  Output out;
  const std::string line = "LC_ALL=C " + command + " 2>/dev/null";
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> pipe(::popen(line.c_str(), "r"), &::pclose);
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0) out.text.append(buf, n);
  const int status = ::pclose(pipe.release());
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string quoted(const std::string &path) {
  return "'" + path + "'";
}

// Dynamic symbols from `nm -D` output: name (without a version) -> type.
std::map<std::string, char> symbols(const std::string &nm_output) {
  std::map<std::string, char> out;
  std::istringstream lines(nm_output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() < 2) continue;
    // "address type name" for a defined symbol, "type name" for an undefined one.
    const std::string &type = f[f.size() - 2];
    std::string name = f.back();
    name = name.substr(0, name.find('@'));
    if (type.size() == 1) out[name] = type[0];
  }
  return out;
}

// The sanitizer run-time libraries loaded into this process.  A library
// built with a sanitizer needs its run-time, and so does this test then.
std::set<std::string> loaded_sanitizer_runtimes() {
  std::set<std::string> out;
  ::dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t, void *data) {
        const std::string name = std::filesystem::path(info->dlpi_name != nullptr ? info->dlpi_name : "").filename();
        for (const char *prefix : {"libasan.so", "libubsan.so", "liblsan.so", "libtsan.so"}) {
          if (name.starts_with(prefix)) static_cast<std::set<std::string> *>(data)->insert(name);
        }
        return 0;
      },
      &out);
  return out;
}

class AbiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_regular_file(library)) << library;
    ASSERT_EQ(library.find('\''), std::string::npos);
  }
};

TEST_F(AbiTest, DefinesExactlyTheExports) {
  const Output nm = run("nm -D --defined-only " + quoted(library));
  ASSERT_EQ(nm.status, 0) << "nm failed on " << library;
  const auto defined = symbols(nm.text);
  std::set<std::string> want = {"saveg_", "my_basename", "my_dirname", "StripGraph", "CheckGraphName"};
  // The loader export comes with a later version; it may or may not be here.
  if (defined.contains("loadg_")) want.insert("loadg_");
  std::set<std::string> names;
  for (const auto &[name, type] : defined) {
    names.insert(name);
    EXPECT_EQ(type, 'T') << name << " is not a function in the text section";
  }
  EXPECT_EQ(names, want) << "nm -D --defined-only:\n" << nm.text;
}

TEST_F(AbiTest, LeavesTheHostServicesUndefined) {
  const Output nm = run("nm -D --undefined-only " + quoted(library));
  ASSERT_EQ(nm.status, 0) << "nm failed on " << library;
  const auto undefined = symbols(nm.text);
  for (const char *service : {"MyHeapAlloc", "MyHeapFree", "Krelerror", "cerro", "to_wide_string"}) {
    const auto it = undefined.find(service);
    ASSERT_NE(it, undefined.end()) << service << " is not an undefined symbol";
    EXPECT_EQ(it->second, 'U') << service << " is weak or otherwise not a plain reference";
  }
}

TEST_F(AbiTest, HasItsSonameAndNeedsOnlyTheSystemLibraries) {
  const Output readelf = run("readelf -d " + quoted(library));
  ASSERT_EQ(readelf.status, 0) << "readelf failed on " << library;
  std::vector<std::string> sonames, needed;
  std::istringstream lines(readelf.text);
  for (std::string line; std::getline(lines, line);) {
    const auto open = line.find('['), close = line.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const std::string value = line.substr(open + 1, close - open - 1);
    if (line.find("(SONAME)") != std::string::npos) sonames.push_back(value);
    if (line.find("(NEEDED)") != std::string::npos) needed.push_back(value);
  }
  EXPECT_EQ(sonames, std::vector<std::string>{"libgraphfile.so.1"});
  std::set<std::string> allowed = {"libc.so.6", "libstdc++.so.6", "libgcc_s.so.1", "libm.so.6"};
  for (const std::string &runtime : loaded_sanitizer_runtimes()) allowed.insert(runtime);
  EXPECT_FALSE(needed.empty()) << "readelf -d:\n" << readelf.text;
  for (const std::string &lib : needed) EXPECT_TRUE(allowed.contains(lib)) << "needs " << lib;
}

}  // namespace
