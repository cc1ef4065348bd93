// Which symbolic links a save follows.  In a sticky directory that everyone
// may write (a shared one, as /tmp), a link is followed only when it is
// owned by the directory's owner or by the user the process acts as, at
// every link on the way, as the kernel does when it guards such
// directories: no one can plant a link there that leads another user's save
// to a file of that user's.  Elsewhere every link is followed.
//
// The users besides the test's own are made by forked children that take
// on user ids no one else uses; that needs root, and cases that need other
// users are skipped without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"
#include "runtime/replacement_file.h"
#include "save_support.h"

namespace {

namespace fs = std::filesystem;

// Who owns a directory or a link, or follows one.  `self` is the user the
// test runs as; `a` and `b` are users of the test's own (root only);
// `fsuid_a` is root acting on files as user a (its effective user stays
// root).
enum class Who { self, a, b, fsuid_a };

constexpr uid_t user_a = 4241;
constexpr uid_t user_b = 4242;

uid_t uid_of(Who who) {
  switch (who) {
    case Who::self:
      return ::geteuid();
    case Who::a:
    case Who::fsuid_a:
      return user_a;
    case Who::b:
      return user_b;
  }
  return ::geteuid();
}

bool is_root() {
  return ::geteuid() == 0;
}

// In a child: takes on the identity `who`.  False when it cannot.
bool become(Who who) {
  switch (who) {
    case Who::self:
      return true;
    case Who::fsuid_a:
      ::setfsuid(user_a);
      return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == user_a && ::geteuid() == 0;
    case Who::a:
    case Who::b: {
      const uid_t uid = uid_of(who);
      return ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid;
    }
  }
  return false;
}

void own(const fs::path &path, Who who) {
  const uid_t uid = uid_of(who);
  ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path << ": " << std::strerror(errno);
}

// The outcome of ReplacementFile::open on a path, as a child reports it:
// "followed" (and the file was then replaced by "new\n"), or "refused",
// errno's name and the link refused.
std::string open_and_replace(const std::string &path) {
  graphfile::rt::ReplacementFile file;
  if (!file.open(path)) {
    const int error = errno;
    return std::string("refused ") + (error == EACCES ? "EACCES " : std::strerror(error)) + file.refused_link();
  }
  if (!file.write("new\n", 4) || !file.commit()) return std::string("write failed: ") + std::strerror(errno);
  return "followed";
}

TEST(SaveLinks, ALinkInASharedDirectoryIsFollowedOnlyByTheKernelsRule) {
  struct Case {
    const char *what;
    unsigned shared_mode;  // of the directory that holds the link
    Who shared_owner, link_owner, follower;
    bool chained;  // the link leads to a second link, "hop", owned by `hop_owner`, in the same directory
    Who hop_owner;
    bool followed;
    bool as_directory = false;  // the link leads to the target's directory, and the path goes through it
  };
  const Case cases[] = {
      {"a link planted by another user", 01777, Who::self, Who::a, Who::self, false, Who::self, false},
      {"the follower's own link in its own directory", 01777, Who::self, Who::self, Who::self, false, Who::self, true},
      {"the follower's own link", 01777, Who::b, Who::self, Who::self, false, Who::self, true},
      {"a link of the directory's owner", 01777, Who::a, Who::a, Who::self, false, Who::self, true},
      {"a link of neither the follower nor the directory's owner", 01777, Who::a, Who::b, Who::self, false, Who::self,
       false},
      {"another user's link, not sticky", 0777, Who::self, Who::a, Who::self, false, Who::self, true},
      {"another user's link, sticky but not writable for all", 01775, Who::self, Who::a, Who::self, false, Who::self,
       true},
      {"user a follows a link of its own", 01777, Who::self, Who::a, Who::a, false, Who::self, true},
      {"user a follows a link of the directory's owner", 01777, Who::self, Who::self, Who::a, false, Who::self, true},
      {"user a follows a link of user b", 01777, Who::self, Who::b, Who::a, false, Who::self, false},
      // The kernel checks the file-system user, not the effective one.
      {"root acting as user a follows a link of user a", 01777, Who::self, Who::a, Who::fsuid_a, false, Who::self,
       true},
      {"root acting as user a follows a link of root", 01777, Who::b, Who::self, Who::fsuid_a, false, Who::self, false},
      // Every link on the way is checked, not only the first.
      {"the follower's link leads to a planted one", 01777, Who::self, Who::self, Who::self, true, Who::a, false},
      {"a planted link leads to the follower's", 01777, Who::self, Who::a, Who::self, true, Who::self, false},
      {"two links of the follower", 01777, Who::b, Who::self, Who::self, true, Who::self, true},
      {"two links of the follower in its own directory", 01777, Who::self, Who::self, Who::self, true, Who::self, true},
      // A link that the path goes through as a directory is held to the
      // same rule as the last one.
      {"a planted link to a directory", 01777, Who::self, Who::a, Who::self, false, Who::self, false, true},
      {"the follower's link to a directory", 01777, Who::b, Who::self, Who::self, false, Who::self, true, true},
      {"a planted link to a directory, not sticky", 0777, Who::self, Who::a, Who::self, false, Who::self, true, true},
      {"a planted link to a directory behind the follower's", 01777, Who::self, Who::self, Who::self, true, Who::a,
       false, true},
  };
  bool skipped = false;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const bool others = c.shared_owner != Who::self || c.link_owner != Who::self || c.follower != Who::self ||
                        (c.chained && c.hop_owner != Who::self);
    if (others && !is_root()) {
      skipped = true;  // only root can make files of other users
      continue;
    }
    fixture::TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(dir / "real");
    fs::permissions(dir / "real", fs::perms(0777));
    fixture::write_file(dir / "real/target.graph", "old\n");
    fs::permissions(dir / "real/target.graph", fs::perms(0666));
    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::perms(c.shared_mode));
    own(dir / "shared", c.shared_owner);
    const fs::path link = dir / (c.as_directory ? "shared/l" : "shared/l.graph");
    const fs::path hop = dir / (c.as_directory ? "shared/hop" : "shared/hop.graph");
    const fs::path leads_to = c.as_directory ? dir / "real" : dir / "real/target.graph";
    if (c.chained) {
      fs::create_symlink(hop, link);
      fs::create_symlink(leads_to, hop);
      own(hop, c.hop_owner);
    } else {
      fs::create_symlink(leads_to, link);
    }
    own(link, c.link_owner);
    const fs::path saved = c.as_directory ? link / "target.graph" : link;
    const savetest::Snapshot before = savetest::snapshot(dir.path());

    const savetest::ChildResult child = savetest::in_child([&] {
      if (!become(c.follower)) return std::string("cannot become the follower");
      return open_and_replace(saved.string());
    });
    ASSERT_TRUE(child.exited_normally) << child.output;
    if (c.followed) {
      EXPECT_EQ(child.output, "followed");
      savetest::Snapshot expected = before;
      expected["real/target.graph"] = savetest::file_entry("new\n", fs::perms(0666));
      EXPECT_EQ(savetest::snapshot(dir.path()), expected);
    } else {
      const bool planted_first = !c.chained || c.link_owner != Who::self;
      EXPECT_EQ(child.output, "refused EACCES " + (planted_first ? link : hop).string());
      EXPECT_EQ(savetest::snapshot(dir.path()), before) << "the target changed or a temporary was left";
    }
  }
  if (skipped) GTEST_SKIP() << "the cases with other users need root; the others passed";
}

// What a forked child's save reports back: whether the host heap came back
// to where it was, and the reports it captured.
struct ChildSave {
  bool heap_back = false;
  std::vector<minihost::Report> reports;
};

// Becomes `who` and saves the worked example to `path` in a forked child.
// Empty when the child could not become `who`.
std::optional<ChildSave> save_as(Who who, const std::string &path) {
  const savetest::ChildResult child = savetest::in_child([&] {
    if (!become(who)) return std::string("unprepared");
    minihost::Capture capture;
    const std::size_t blocks = minihost::live_total().blocks;
    fixture::save(fixture::worked_example(), path, "g");
    return std::string(minihost::live_total().blocks == blocks ? "1" : "0") +
           savetest::encode_reports(capture.reports());
  });
  EXPECT_TRUE(child.exited_normally) << child.output;
  if (!child.exited_normally || child.output == "unprepared" || child.output.empty()) return std::nullopt;
  return ChildSave{child.output[0] == '1', savetest::decode_reports(child.output.substr(1))};
}

// The attack the rule is for.  User a plants, in a shared directory, links
// to user b's private file and to a name in b's private directory; b's
// saves to those names must neither replace the file nor create one.  A
// link that b makes there itself is followed as before.
TEST(SaveLinks, APlantedLinkDoesNotLeadAVictimsSaveToTheirPrivateFile) {
  if (!is_root()) GTEST_SKIP() << "needs root to make the two users";
  fixture::TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  fs::create_directory(dir / "shared");
  fs::permissions(dir / "shared", fs::perms(01777));
  fs::create_directory(dir / "victim");
  own(dir / "victim", Who::b);
  fs::permissions(dir / "victim", fs::perms(0700));
  fixture::write_file(dir / "victim/notes.txt", "private notes\n");
  own(dir / "victim/notes.txt", Who::b);
  fs::permissions(dir / "victim/notes.txt", fs::perms(0600));

  struct Planted {
    const char *name;  // in the shared directory, without ".graph"
    const char *leads_to;
  };
  const Planted planted[] = {{"g", "victim/notes.txt"}, {"h", "victim/created.graph"}};
  const savetest::ChildResult attacker = savetest::in_child([&] {
    if (!become(Who::a)) return std::string("cannot become user a");
    for (const Planted &p : planted) {
      const fs::path link = dir / "shared" / (std::string(p.name) + ".graph");
      if (::symlink((dir / p.leads_to).c_str(), link.c_str()) != 0) return std::string(std::strerror(errno));
    }
    return std::string("planted");
  });
  ASSERT_EQ(attacker.output, "planted");
  const savetest::Snapshot before = savetest::snapshot(dir.path());

  for (const Planted &p : planted) {
    SCOPED_TRACE(p.leads_to);
    const auto refused = save_as(Who::b, (dir / "shared" / p.name).string());
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(savetest::snapshot(dir.path()), before) << "a file changed or was created, or a temporary was left";
    EXPECT_TRUE(refused->heap_back) << "host-heap blocks left behind in the child";
    ASSERT_EQ(refused->reports.size(), 1u);
    EXPECT_EQ(refused->reports[0].via, minihost::Report::Via::cerro);
    const std::string link = (dir / "shared" / (std::string(p.name) + ".graph")).string();
    EXPECT_EQ(refused->reports[0].text, "Unable to write file \"" + link + "\": the symbolic link \"" + link +
                                            "\" is in a sticky world-writable directory and is owned by neither "
                                            "this user nor the directory's owner");
  }
  EXPECT_EQ(fixture::read_file(dir / "victim/notes.txt"), "private notes\n");

  // The victim's own link in the same directory leads the save to its file.
  fixture::write_file(dir / "victim/mine.graph", "old\n");
  own(dir / "victim/mine.graph", Who::b);
  fs::permissions(dir / "victim/mine.graph", fs::perms(0600));
  fs::create_symlink(dir / "victim/mine.graph", dir / "shared/mine.graph");
  own(dir / "shared/mine.graph", Who::b);
  const auto followed = save_as(Who::b, (dir / "shared/mine").string());
  ASSERT_TRUE(followed.has_value());
  EXPECT_TRUE(followed->reports.empty()) << followed->reports[0].text;
  EXPECT_EQ(fixture::read_file(dir / "victim/mine.graph"), fixture::worked_example_text());
  EXPECT_EQ(fs::status(dir / "victim/mine.graph").permissions(), fs::perms(0600));
  EXPECT_TRUE(fs::is_symlink(dir / "shared/mine.graph"));
}

// The kernel's guard for links in shared directories (fs.protected_symlinks)
// on for an object's life, and set back after.
class ProtectedSymlinks {
 public:
  static constexpr const char *knob = "/proc/sys/fs/protected_symlinks";

  ProtectedSymlinks() {
    previous_ = read();
    if (previous_ == "1") {
      on_ = true;
    } else if (!previous_.empty() && write("1")) {
      on_ = read() == "1";
      restore_ = true;
    }
  }
  ~ProtectedSymlinks() {
    if (restore_) write(previous_);
  }
  ProtectedSymlinks(const ProtectedSymlinks &) = delete;
  ProtectedSymlinks &operator=(const ProtectedSymlinks &) = delete;

  bool on() const { return on_; }
  std::string why_not() const {
    if (previous_.empty()) return std::string("cannot read ") + knob;
    return std::string("cannot turn on ") + knob + (is_root() ? " (read-only here)" : " (not root)");
  }

 private:
  static std::string read() {
    std::ifstream in(knob);
    std::string value;
    in >> value;
    return value;
  }
  static bool write(const std::string &value) {
    std::ofstream out(knob);
    out << value << '\n';
    out.close();
    return static_cast<bool>(out);
  }

  std::string previous_;
  bool on_ = false;
  bool restore_ = false;
};

// The save against the kernel itself: for every kind of directory, every
// owner of the directory and of the link, and every follower, the save
// follows a link exactly where the kernel follows it on an open.  Each link
// leads to a name that does not exist yet, so the kernel's open fails with
// ENOENT where it follows the link and with EACCES where it refuses to.
TEST(SaveLinks, TheSaveFollowsALinkWhereTheKernelDoes) {
  if (!is_root()) GTEST_SKIP() << "needs root to make the users";
  const ProtectedSymlinks guard;
  if (!guard.on()) GTEST_SKIP() << guard.why_not();

  fixture::TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  fs::create_directory(dir / "real");
  fs::permissions(dir / "real", fs::perms(0777));
  struct Layout {
    std::string link;
    std::string what;
  };
  std::vector<Layout> layouts;
  for (const unsigned mode : {01777u, 0777u, 01775u, 01773u}) {
    for (const Who shared_owner : {Who::self, Who::a, Who::b}) {
      for (const Who link_owner : {Who::self, Who::a, Who::b}) {
        const std::string name = "shared" + std::to_string(layouts.size());
        fs::create_directory(dir / name);
        fs::permissions(dir / name, fs::perms(mode));
        own(dir / name, shared_owner);
        const fs::path link = dir / name / "l.graph";
        fs::create_symlink(dir / "real" / (name + ".graph"), link);
        own(link, link_owner);
        std::ostringstream what;
        what << "directory " << std::oct << mode << " of uid " << std::dec << uid_of(shared_owner) << ", link of uid "
             << uid_of(link_owner);
        layouts.push_back({link.string(), what.str()});
      }
    }
  }

  int refusals = 0;
  int follows = 0;
  for (const Who follower : {Who::self, Who::a, Who::b, Who::fsuid_a}) {
    SCOPED_TRACE(::testing::Message() << "follower uid " << uid_of(follower)
                                      << (follower == Who::fsuid_a ? " (file-system user only)" : ""));
    const savetest::ChildResult child = savetest::in_child([&] {
      if (!become(follower)) return std::string("cannot become the follower");
      std::string verdicts;
      for (const Layout &l : layouts) {
        const int fd = ::open(l.link.c_str(), O_RDONLY | O_CLOEXEC);
        const char kernel = fd >= 0 || errno == ENOENT ? 'f' : errno == EACCES ? 'r' : '?';
        if (fd >= 0) ::close(fd);
        graphfile::rt::ReplacementFile file;  // dropped unwritten: leaves nothing behind
        const bool opened = file.open(l.link);
        const char save = opened ? 'f' : errno == EACCES && file.refused_link() == l.link ? 'r' : '?';
        verdicts += kernel;
        verdicts += save;
      }
      return verdicts;
    });
    ASSERT_TRUE(child.exited_normally) << child.output;
    ASSERT_EQ(child.output.size(), 2 * layouts.size()) << child.output;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      const char kernel = child.output[2 * i];
      const char save = child.output[2 * i + 1];
      EXPECT_NE(kernel, '?') << layouts[i].what << ": the kernel's open failed otherwise";
      EXPECT_EQ(save, kernel) << layouts[i].what << ": the kernel " << (kernel == 'r' ? "refuses" : "follows")
                              << " the link, the save " << (save == 'r' ? "refuses" : "follows") << " it";
      (kernel == 'r' ? refusals : follows) += 1;
    }
  }
  // Both verdicts occur, so the guard was on and the comparison means something.
  EXPECT_GT(refusals, 0);
  EXPECT_GT(follows, 0);
  EXPECT_TRUE(fs::is_empty(dir / "real")) << "a temporary was left";
}

}  // namespace
