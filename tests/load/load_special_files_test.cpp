// A ".graph" name that leads to anything but a regular file (a pipe, a
// socket, a device, a directory) is reported at once as a file that cannot
// be opened.  A pipe that no one writes used to hold the load up for ever,
// so each load here runs in a child that an alarm ends: a load that hangs
// fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"
#include "runtime/runtime.h"
#include "tests/save/save_support.h"

namespace {

namespace fs = std::filesystem;

// Seconds a child may take before its alarm ends it; a load that does not
// block takes milliseconds.
constexpr unsigned patience = 10;

// Runs `body` in a child that the alarm ends after `patience` seconds.
// Returns what it returned, or "hung" when the alarm ended it.
std::string guarded_child(const std::function<std::string()> &body) {
  const savetest::ChildResult child = savetest::in_child([&] {
    ::alarm(patience);
    return body();
  });
  return child.exited_normally ? child.output : "hung, ended by its alarm; its output: " + child.output;
}

// A unix-domain socket bound at `path`, left bound when the object goes (the
// directory is removed with it).  False where the path is too long for one.
bool bind_socket(const fs::path &path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  if (name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

struct Special {
  const char *what;
  // Puts it in place of dir/x.graph; false when this system cannot.
  std::function<bool(const fs::path &dir)> make;
};

const Special specials[] = {
    {"a pipe that no one writes", [](const fs::path &dir) { return ::mkfifo((dir / "x.graph").c_str(), 0644) == 0; }},
    {"a link to a pipe that no one writes",
     [](const fs::path &dir) {
       fs::create_symlink("pipe", dir / "x.graph");
       return ::mkfifo((dir / "pipe").c_str(), 0644) == 0;
     }},
    {"a socket", [](const fs::path &dir) { return bind_socket(dir / "x.graph"); }},
    {"a link to /dev/null",
     [](const fs::path &dir) {
       fs::create_symlink("/dev/null", dir / "x.graph");
       return fs::exists("/dev/null");
     }},
    {"a link to /dev/zero, which never ends",
     [](const fs::path &dir) {
       fs::create_symlink("/dev/zero", dir / "x.graph");
       return fs::exists("/dev/zero");
     }},
    {"a directory",
     [](const fs::path &dir) {
       fs::create_directory(dir / "x.graph");
       return true;
     }},
};

TEST(LoadSpecialFiles, AnythingButARegularFileIsAnOpenFailureAtOnce) {
  for (const Special &s : specials) {
    SCOPED_TRACE(s.what);
    fixture::TempDir dir;
    if (!s.make(dir.path())) {
      ADD_FAILURE() << "cannot make " << s.what << " here";
      continue;
    }
    const std::string outcome = guarded_child([&] {
      const int descriptors = loadtest::open_descriptors();
      const std::size_t blocks = minihost::live_total().blocks;
      std::string out;
      {
        minihost::Capture capture;
        const gfclient::Loaded loaded = fixture::load((dir / "x").string());
        for (const std::string &text : capture.texts()) out += text + "\n";
        if (loaded.node_count != gfclient::unset || loaded.node_name != nullptr) out += "outputs set\n";
      }
      if (minihost::live_total().blocks != blocks) out += "host-heap blocks left\n";
      if (loadtest::open_descriptors() != descriptors) out += "descriptor left open\n";
      return out;
    });
    EXPECT_EQ(outcome, "Unable to open file \"" + dir.str() + "/x.graph\"\n");
  }
}

// The run-time layer's read-only open, which the loader uses: a regular
// file comes back as a stream that blocks as any other; anything else fails
// at once with the error that says why.
TEST(LoadSpecialFiles, AReadOnlyOpenGivesARegularFileAndRefusesTheRest) {
  fixture::TempDir dir;
  fixture::write_file(dir / "plain.graph", "some text\n");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  fs::create_directory(dir / "sub");

  const std::string outcome = guarded_child([&] {
    const auto wide = [](const fs::path &path) { return path.wstring(); };
    std::string out;
    for (const wchar_t *mode : {L"r", L"rb"}) {
      std::FILE *file = graphfile::rt::wfopen(wide(dir / "plain.graph").c_str(), mode);
      if (file == nullptr) return std::string("a regular file not opened: ") + std::strerror(errno);
      const int flags = ::fcntl(::fileno(file), F_GETFL);
      if (flags < 0 || (flags & O_NONBLOCK) != 0) out += "the stream does not block\n";
      if ((::fcntl(::fileno(file), F_GETFD) & FD_CLOEXEC) == 0) out += "the descriptor outlives an exec\n";
      char line[32] = {};
      if (std::fgets(line, sizeof line, file) == nullptr || std::string(line) != "some text\n") out += "misread\n";
      std::fclose(file);
    }
    struct Refused {
      fs::path path;
      int error;
    };
    for (const Refused &r : {Refused{dir / "pipe", EINVAL}, Refused{dir / "sub", EISDIR}, Refused{"/dev/null", EINVAL},
                             Refused{dir / "absent", ENOENT}}) {
      errno = 0;
      std::FILE *file = graphfile::rt::wfopen(wide(r.path).c_str(), L"r");
      if (file != nullptr) {
        out += r.path.string() + " opened\n";
        std::fclose(file);
      } else if (errno != r.error) {
        out += r.path.string() + ": " + std::strerror(errno) + "\n";
      }
    }
    // Other modes open as they always did.
    std::FILE *file = graphfile::rt::wfopen(wide(dir / "written").c_str(), L"w");
    if (file == nullptr) return out + "a file to write not opened\n";
    std::fclose(file);
    return out;
  });
  EXPECT_EQ(outcome, "");
  EXPECT_TRUE(fs::is_regular_file(dir / "written"));
}

}  // namespace
