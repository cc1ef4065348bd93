/*
 * Gives the save tests an expected text, a directory picture and a way to call the save under
 * checks. reference_text builds the file text a graph should produce, and snapshot turns a
 * directory tree into comparable strings through file_entry, so a test can edit one entry and
 * compare the whole tree. Saves pass through guarded, which compares the host heap and the current
 * directory before and after; SaveCall instead exposes the raw arguments, so a test can alter them
 * before run. What needs a changed limit or user runs in a forked child, whose reports return as a
 * string through encode_reports and decode_reports.
 */
#include "save_support.h"

#include <locale.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "client/printf.h"

namespace savetest {
namespace {

// Makes the C locale the calling thread's locale for the object's life, so
// that printf writes a decimal point whatever the process's locale is.
#if defined(_WIN32)
class CLocaleHere {
 public:
  // Per-thread mode has to be on before the setlocale calls below, or they would change the locale
  // of the whole process.
  CLocaleHere() : per_thread_(::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
    const char *now = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    if (now != nullptr) previous_ = now;
    if (std::setlocale(LC_ALL, "C") == nullptr) throw std::runtime_error("setlocale failed");
  }
  ~CLocaleHere() {
    // The old locale goes back while the thread still has its own setting; only then is the former
    // mode restored.
    if (!previous_.empty()) std::setlocale(LC_ALL, previous_.c_str());
    ::_configthreadlocale(per_thread_);
  }
  CLocaleHere(const CLocaleHere &) = delete;
  CLocaleHere &operator=(const CLocaleHere &) = delete;

 private:
  int per_thread_;
  std::string previous_;
};
#else
class CLocaleHere {
 public:
  // When newlocale fails the constructor throws, so the destructor does not run and no null locale
  // is ever installed or freed.
  CLocaleHere() : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c_ == static_cast<locale_t>(nullptr)) throw std::runtime_error("newlocale failed");
    previous_ = ::uselocale(c_);
  }
  // The thread must leave c_ before it is freed, since freeing a locale still in use is undefined.
  ~CLocaleHere() {
    ::uselocale(previous_);
    ::freelocale(c_);
  }
  CLocaleHere(const CLocaleHere &) = delete;
  CLocaleHere &operator=(const CLocaleHere &) = delete;

 private:
  locale_t c_;
  locale_t previous_;
};
#endif

}  // namespace

// Builds the text directly from the graph's arrays, without calling the save, so that a comparison
// with a written file means something. The wording, the blank lines and the order of fields are
// compared byte for byte.
std::string reference_text(const gfclient::Graph &g) {
  // Has to outlive every format call below: 1.5 under %e must give 1.500000e+00, not 1,500000e+00
  // as in a locale with a decimal comma.
  const CLocaleHere c_locale;
  const bool directed = g.directed != 0;
  std::string out;
  out +=
      "GRAPH TYPE (0 = UNDIRECTED, 1 = DIRECTED), DEFAULTS (NODE DIAMETER, NODE BORDER, ARC WIDTH, HILITED ARC "
      "WIDTH, FONTSIZE):\n";
  out += gfclient::format("%d %d %d %d %d %d\n", g.directed, g.default_node_diameter, g.default_node_border,
                          g.default_arc_width, g.default_hilited_arc_width, g.default_font_size);
  out += directed ? "NUMBER OF ARCS:\n" : "NUMBER OF EDGES:\n";
  out += gfclient::format("%d\n", g.arc_count());
  out += "NUMBER OF NODES:\n";
  out += gfclient::format("%d\n", g.node_count());
  out += "****************************************\n";
  out += directed ? "DESCRIPTION OF ARCS:\nARC NAME, TAIL NODE NAME, HEAD NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n"
                  : "DESCRIPTION OF EDGES:\nEDGE NAME, NODE NAME, NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n";
  out += "COST, MIN CAP, MAX CAP, LENGTH, Q WEIGHT, Q ORIGIN, WEIGHT\n\n";
  for (std::size_t i = 0; i < g.arc_name.size(); ++i) {
    const fixture::Arc a = fixture::arc(g, i);
    // Tail and head count nodes from 1, so tail 1 names node_name[0]. An end of 0 becomes a huge
    // index after the cast, and at() throws instead of reading outside the vector.
    out += gfclient::format(
        "%s %s %s %d %d %d %d\n", a.name.c_str(), g.node_name.at(static_cast<std::size_t>(a.tail - 1)).c_str(),
        g.node_name.at(static_cast<std::size_t>(a.head - 1)).c_str(), a.color, a.width, a.hiwidth, a.font_size);
    out += gfclient::format("%e %e %e %e %e %e %e\n", a.cost, a.min_cap, a.max_cap, a.length, a.q_weight, a.q_origin,
                            a.weight);
  }
  out += "****************************************\n";
  out += "DESCRIPTION OF NODES:\n";
  out += "NODE NAME, POSSIBLE TYPE (1 = SINK, 2 = SOURCE)\n";
  out += "X, Y, COLOR, DIAMETER, BORDER, FONTSIZE\n";
  out += "DEMAND\n";
  out += "\n";
  for (std::size_t i = 0; i < g.node_name.size(); ++i) {
    const fixture::Node n = fixture::node(g, i);
    // Type 0 is left out altogether: node "a" gives the line "a" with type 0 and "a 2" with type
    // 2.
    if (n.type == 0) {
      out += gfclient::format("%s\n", n.name.c_str());
    } else {
      out += gfclient::format("%s %d\n", n.name.c_str(), n.type);
    }
    out += gfclient::format("%d %d %d %d %d %d\n", n.x, n.y, n.color, n.diameter, n.border, n.font_size);
    out += gfclient::format("%e\n", n.demand);
  }
  return out;
}

// Counts line ends, so an unterminated last line is not included: "a\nb" gives 1 here but two
// entries from lines_of.
long count_lines(const std::string &text) {
  return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// Splits without keeping the line ends. "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", and
// an empty text gives no lines.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string file_entry(const std::string &content, std::filesystem::perms mode) {
  char bits[16];
  // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky, so mode
  // 0644 is shown as "0644".
  std::snprintf(bits, sizeof bits, "%04o", static_cast<unsigned>(mode) & 07777u);
  return std::string("file ") + bits + " " + content;
}

Snapshot snapshot(const std::filesystem::path &dir) {
  namespace fs = std::filesystem;
  Snapshot out;
  // The default options do not descend into linked directories, so a link shows up as one entry
  // and a link cycle cannot trap the walk.
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path &p = it->path();
    const std::string key = p.lexically_relative(dir).string();  // links not followed
    // The status of the link itself is needed here; fs::status would follow it, and a link could
    // then not be told from its target.
    const fs::file_status st = fs::symlink_status(p);
    char bits[16];
    std::snprintf(bits, sizeof bits, "%04o", static_cast<unsigned>(st.permissions()) & 07777u);
    if (fs::is_symlink(st)) {
      // A link is recorded by the text it holds, without permissions, so a dangling link works and
      // a link replaced by a plain file shows as a difference.
      out[key] = "link " + fs::read_symlink(p).string();
    } else if (fs::is_directory(st)) {
      out[key] = std::string("dir ") + bits;
    } else {
      out[key] = file_entry(fixture::read_file(p), st.permissions());
    }
  }
  return out;
}

// Copies the graph's arrays into this object, because the call takes plain pointers that need
// storage living as long as the call. Both lengths start at the full text size, and a test may
// shorten them before run.
SaveCall::SaveCall(const gfclient::Graph &g, const std::string &path_text, const std::string &name_text)
    : path_length(static_cast<int>(path_text.size())),
      name_length(static_cast<int>(name_text.size())),
      node_texts(g.node_name),
      arc_texts(g.arc_name),
      tails(g.tail),
      heads(g.head),
      node_types(g.node_type),
      node_xs(g.node_x),
      node_ys(g.node_y),
      node_colors(g.node_color),
      node_diameters(g.node_diameter),
      node_borders(g.node_border),
      node_font_sizes(g.node_font_size),
      arc_colors(g.arc_color),
      arc_widths(g.arc_width),
      arc_hiwidths(g.arc_hiwidth),
      arc_font_sizes(g.arc_font_size),
      demands(g.demand),
      lengths(g.length),
      costs(g.cost),
      min_caps(g.min_cap),
      max_caps(g.max_cap),
      q_weights(g.q_weight),
      q_origins(g.q_origin),
      weights(g.weight),
      path_text_(path_text),
      name_text_(name_text),
      buffers_{untouched(path_text), untouched(name_text)} {
  directed = g.directed;
  node_count = g.node_count();
  arc_count = g.arc_count();
  default_node_diameter = g.default_node_diameter;
  default_node_border = g.default_node_border;
  default_arc_width = g.default_arc_width;
  default_hilited_arc_width = g.default_hilited_arc_width;
  default_font_size = g.default_font_size;

  // The pointers lead into the strings held by this object, so node_texts and arc_texts must not
  // be resized or reassigned afterwards.
  for (std::string &s : node_texts) node_names.push_back(s.data());
  for (std::string &s : arc_texts) arc_names.push_back(s.data());
  // Taken only once the vectors are full, since push_back can move their storage. The call
  // receives the address of this pointer, which is why it is kept in a member.
  node_name_array = node_names.data();
  arc_name_array = arc_names.data();
  node_name = &node_name_array;
  arc_name = &arc_name_array;

  tail = tails.data();
  head = heads.data();
  node_type = node_types.data();
  node_x = node_xs.data();
  node_y = node_ys.data();
  node_color = node_colors.data();
  node_diameter = node_diameters.data();
  node_border = node_borders.data();
  node_font_size = node_font_sizes.data();
  demand = demands.data();
  arc_color = arc_colors.data();
  arc_width = arc_widths.data();
  arc_hiwidth = arc_hiwidths.data();
  arc_font_size = arc_font_sizes.data();
  length = lengths.data();
  cost = costs.data();
  min_cap = min_caps.data();
  max_cap = max_caps.data();
  q_weight = q_weights.data();
  q_origin = q_origins.data();
  weight = weights.data();
}

// The lengths are read here and not in the constructor, so path_length = 11 set on
// "sub/h.graphJUNK" ends the path after "sub/h.graph". The returned buffers replace the untouched
// ones.
void SaveCall::run() {
  buffers_ = gfclient::save(*this, gfclient::Text(path_text_, path_length, true),
                            gfclient::Text(name_text_, name_length, true));
}

// Filled with 'X' so that a NUL written by the save stands out. The text starts at index 1: with
// length 11, the terminator is expected at 1 + 11.
std::vector<char> SaveCall::untouched(const std::string &text) {
  return gfclient::Text::bytes(text, 'X', true);
}

std::vector<char> SaveCall::terminated(const std::string &text) {
  return gfclient::Text::bytes(text, '\0', true);
}

// The callable must finish all its work before it returns, as the thread test does by joining its
// workers inside; the counts are compared right afterwards. It must also not keep host-heap
// blocks, because both blocks and bytes have to match exactly.
void guarded(const std::function<void()> &save) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  const minihost::Usage heap = minihost::live_total();
  const std::size_t bad = minihost::bad_frees();
  save();
  EXPECT_EQ(std::filesystem::current_path(), cwd) << "the save changed the current directory";
  const minihost::Usage after = minihost::live_total();
  EXPECT_EQ(after.blocks, heap.blocks) << "host-heap blocks left behind";
  EXPECT_EQ(after.bytes, heap.bytes) << "host-heap bytes left behind";
  EXPECT_EQ(minihost::bad_frees(), bad) << "bad frees";
}

gfclient::SaveBuffers save(const gfclient::Graph &graph, const std::string &path, const std::string &graph_name) {
  gfclient::SaveBuffers out;
  guarded([&] { out = fixture::save(graph, path, graph_name); });
  return out;
}

void expect_cerro(const minihost::Capture &capture, const std::string &text) {
  // ASSERT leaves this function when the count is wrong, which protects the [0] below; the calling
  // test still carries on.
  ASSERT_EQ(capture.reports().size(), 1u) << ::testing::PrintToString(capture.texts());
  const minihost::Report &r = capture.reports()[0];
  EXPECT_EQ(r.via, minihost::Report::Via::cerro) << "reported through Krelerror: " << r.text;
  EXPECT_EQ(r.number, 0);
  EXPECT_EQ(r.text, text);
}

// Each report as one letter for the route, the number, ':', the text's
// length, ':' and the text, so that any byte may stand in the text.
std::string encode_reports(const std::vector<minihost::Report> &reports) {
  // A cerro report with number 0 and text "a:b" becomes "c0:3:a:b".
  std::string out;
  for (const minihost::Report &r : reports) {
    out += r.via == minihost::Report::Via::cerro ? 'c' : 'k';
    out += std::to_string(r.number) + ":" + std::to_string(r.text.size()) + ":" + r.text;
  }
  return out;
}

// Steps by the stated size and does not search for an end mark. In "c0:3:a:b" the colons are at 2
// and 4, the text is the 3 bytes from 5, and the next report would start at 8. Missing colons
// throw.
std::vector<minihost::Report> decode_reports(const std::string &data) {
  std::vector<minihost::Report> out;
  std::size_t at = 0;
  while (at < data.size()) {
    minihost::Report r{data[at] == 'c' ? minihost::Report::Via::cerro : minihost::Report::Via::krelerror, 0, {}};
    const std::size_t colon1 = data.find(':', at);
    const std::size_t colon2 = data.find(':', colon1 + 1);
    if (colon1 == std::string::npos || colon2 == std::string::npos) throw std::runtime_error("bad report data");
    r.number = std::stoi(data.substr(at + 1, colon1 - at - 1));
    const std::size_t size = std::stoul(data.substr(colon1 + 1, colon2 - colon1 - 1));
    r.text = data.substr(colon2 + 1, size);
    at = colon2 + 1 + size;
    out.push_back(std::move(r));
  }
  return out;
}

#if !defined(_WIN32)
// Runs body in a forked copy of the process, so limits, user and umask changed there do not reach
// the parent. Test failures recorded in the child are lost as well, so body must return whatever
// the parent is to check.
ChildResult in_child(const std::function<std::string()> &body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Empties the stdio buffers first, or the child would inherit pending output and could print it
  // a second time.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    try {
      // An exception must not escape into the child's copy of the test runner. Its message becomes
      // the output, and the child still exits with 0, so callers have to look at the output too.
      out = body();
    } catch (const std::exception &e) {
      out = std::string("exception: ") + e.what();
    } catch (...) {
      out = "exception";
    }
    const char *p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      // A pipe may take only part of the data, so the rest is offered again. The file-size limit a
      // body may have set does not apply to pipes.
      const ssize_t n = ::write(fds[1], p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        ::_exit(3);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult result;
  char buf[4096];
  for (;;) {
    // Reads to the end before waiting: a child with more output than the pipe holds would block in
    // write while the parent sat in waitpid. End of file arrives only because the parent closed
    // its own write end above.
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // False when a signal killed the child or when it left with a nonzero code, such as 3 after a
  // failed write.
  result.exited_normally = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// The groups have to go before the user, because after setuid the process lacks the right to
// change them. There is no way back to root, so this belongs in a child. Returns false if any step
// is refused, for example when not started as root.
bool become_nobody() {
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 && ::geteuid() == nobody;
}

// umask returns the old mask while setting the new one. The mask belongs to the whole process, so
// it also affects files that other threads create during the object's life.
Umask::Umask(unsigned mask) : previous_(::umask(static_cast<mode_t>(mask))) {}
Umask::~Umask() {
  ::umask(static_cast<mode_t>(previous_));
}
#endif

}  // namespace savetest
