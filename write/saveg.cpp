#include "write/saveg.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "host/services.h"
#include "messages/messages.h"
#include "names/node_names.h"
#include "names/paths.h"
#include "read/node_index.h"
#include "runtime/replacement_file.h"
#include "runtime/runtime.h"
#include "write/writer.h"

namespace graphfile {
namespace {

constexpr const char *unit = host::unit_saveg;

// Reports why the graph cannot be saved; false, to end the checks.
template <class... Args>
bool refuse(const char *msgid, Args... args) {
  if constexpr (sizeof...(Args) == 0) {
    host::report_plain(msgid);
  } else {
    host::report(msgid, args...);
  }
  return false;
}

// White space as a reader splits fields at it: the C locale's isspace.
bool has_white_space(const char *name) {
  return std::strpbrk(name, " \t\n\v\f\r") != nullptr;
}

// The counts, lengths and arrays a save needs before any name is looked at.
bool check_shape(CallerString path, CallerString name, const GraphRecord &g) {
  if (path.length < 0) return refuse(msg::negative_path_length, path.length);
  if (name.length < 0) return refuse(msg::negative_name_length, name.length);
  if (g.node_count < 0) return refuse(msg::negative_node_count, g.node_count);
  if (g.arc_count < 0) return refuse(msg::negative_arc_count, g.arc_count);
  struct Array {
    const char *name;
    const void *data;
    bool per_arc;
  };
  const Array arrays[] = {
      {"tail", g.tail, true},
      {"head", g.head, true},
      {"node_name", g.node_name, false},
      {"node_type", g.node_type, false},
      {"node_x", g.node_x, false},
      {"node_y", g.node_y, false},
      {"node_color", g.node_color, false},
      {"node_diameter", g.node_diameter, false},
      {"node_border", g.node_border, false},
      {"node_font_size", g.node_font_size, false},
      {"demand", g.demand, false},
      {"arc_name", g.arc_name, true},
      {"arc_color", g.arc_color, true},
      {"arc_width", g.arc_width, true},
      {"arc_hiwidth", g.arc_hiwidth, true},
      {"arc_font_size", g.arc_font_size, true},
      {"length", g.length, true},
      {"cost", g.cost, true},
      {"min_cap", g.min_cap, true},
      {"max_cap", g.max_cap, true},
      {"q_weight", g.q_weight, true},
      {"q_origin", g.q_origin, true},
      {"weight", g.weight, true},
  };
  for (const Array &a : arrays) {
    if (a.data == nullptr && (a.per_arc ? g.arc_count : g.node_count) > 0) {
      return refuse(msg::missing_array, a.name);
    }
  }
  return true;
}

bool check_node_name_texts(const GraphRecord &g) {
  for (int i = 0; i < g.node_count; ++i) {
    const char *name = g.node_name[i];
    if (name == nullptr || *name == '\0') return refuse(msg::node_without_name, i + 1);
    if (has_white_space(name)) return refuse(msg::node_name_blank, name);
  }
  return true;
}

bool check_arcs(const GraphRecord &g) {
  for (int i = 0; i < g.arc_count; ++i) {
    const char *name = g.arc_name[i];
    if (name == nullptr || *name == '\0') return refuse(msg::arc_without_name, i + 1);
    if (has_white_space(name)) return refuse(msg::arc_name_blank, name);
    if (g.tail[i] < 1 || g.tail[i] > g.node_count) {
      return refuse(msg::tail_out_of_range, name, g.tail[i], g.node_count);
    }
    if (g.head[i] < 1 || g.head[i] > g.node_count) {
      return refuse(msg::head_out_of_range, name, g.head[i], g.node_count);
    }
  }
  return true;
}

struct Target {
  std::string directory;
  std::string base_name;
  bool named_after_graph;  // the base name is the graph's name
};

// The directory and base name of the file, by the first rule that applies:
// one blank means the current directory and the graph's name; a directory
// means that directory and the graph's name; anything else is a file path.
Target choose_target(const char *path, const char *graph_name, std::string cwd) {
  if (std::strcmp(path, " ") == 0) return {std::move(cwd), graph_name, true};
  if (rt::is_enterable_directory(path)) return {path, graph_name, true};
  const std::string_view whole(path);
  const auto dir = names::dirname(whole);
  return {dir ? std::string(*dir) : std::move(cwd), std::string(names::strip_graph(names::basename(whole))), false};
}

// A graph's name that names its file must be one file name of the
// directory: not empty, not "." or "..", and without a separator, which
// would put the file elsewhere.
bool check_graph_file_name(const std::string &name) {
  if (name.empty()) return refuse(msg::graph_name_empty);
  if (names::has_separator(name)) return refuse(msg::graph_name_separator, name.c_str());
  if (name == "." || name == "..") return refuse(msg::graph_name_directory, name.c_str());
  return true;
}

class FileSink final : public Sink {
 public:
  explicit FileSink(rt::ReplacementFile &file) : file_(file) {}
  bool write(const char *data, std::size_t size) override { return file_.write(data, size); }

 private:
  rt::ReplacementFile &file_;
};

// Opens the replacement for `full_name`, named through the host's wide
// conversion as every file of the library is; the mode "w" goes through it
// too, for the host, but is not used.  False when either or the open fails.
bool open_target(rt::ReplacementFile &file, const std::string &full_name) {
  const host::HeapBlock<wchar_t> wide_name(to_wide_string(full_name.c_str()), unit, __LINE__);
  const host::HeapBlock<wchar_t> wide_mode(to_wide_string("w"), unit, __LINE__);
  if (!wide_name || !wide_mode) return false;
  std::string name;
  return rt::wide_to_utf8(wide_name.get(), name) && file.open(name);
}

}  // namespace

void save_graph(CallerString path, CallerString graph_name, const GraphRecord &graph) {
  if (!check_shape(path, graph_name, graph) || !check_node_name_texts(graph) ||
      !names::check_node_names(graph.node_count, graph.node_name, unit, NodeIndex::all_distinct) ||
      !check_arcs(graph)) {
    return;
  }
  path.buffer[path.length] = '\0';
  graph_name.buffer[graph_name.length] = '\0';
  // An empty path names neither a directory nor a file.
  if (path.buffer[0] == '\0') {
    host::report_plain(msg::empty_path);
    return;
  }

  std::string cwd;
  if (!rt::getcwd(cwd)) {
    host::report_cwd_failure(errno);
    return;
  }
  const Target target = choose_target(path.buffer, graph_name.buffer, std::move(cwd));
  if (target.named_after_graph && !check_graph_file_name(target.base_name)) return;
  const std::string full_name = target.directory + "/" + target.base_name + std::string(names::graph_suffix);

  rt::ReplacementFile file;
  if (!open_target(file, full_name)) {
    if (!file.refused_link().empty()) {
      host::report(msg::link_not_followed, full_name.c_str(), file.refused_link().c_str());
    } else if (file.in_use()) {
      host::report(msg::target_in_use, full_name.c_str());
    } else {
      host::report(msg::write_open_failed, target.directory.c_str());
    }
    return;
  }
  FileSink sink(file);
  if (!write_graph_text(graph, sink) || !file.commit()) {
    if (file.in_use()) {
      host::report(msg::target_in_use, full_name.c_str());
      return;
    }
    const std::string reason = rt::error_text(errno);
    host::report(msg::write_failed, full_name.c_str(), reason.c_str());
  }
}

}  // namespace graphfile
