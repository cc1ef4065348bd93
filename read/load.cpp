// The load's first and last stage: naming and opening the file, and running
// the others (loader.h) on it with the outputs allocated between them.
#include "read/load.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "format/texts.h"
#include "host/services.h"
#include "messages/messages.h"
#include "names/node_names.h"
#include "names/paths.h"
#include "read/loader.h"
#include "runtime/runtime.h"

namespace graphfile {
namespace {

struct FileCloser {
  void operator()(std::FILE *file) const { (void)std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens `full_name` for reading through the host's wide conversion.
File open_for_reading(const std::string &full_name) {
  const host::HeapBlock<wchar_t> wide_name(to_wide_string(full_name.c_str()), load_unit, __LINE__);
  const host::HeapBlock<wchar_t> wide_mode(to_wide_string("r"), load_unit, __LINE__);
  if (!wide_name || !wide_mode) return nullptr;
  File file(rt::wfopen(wide_name.get(), wide_mode.get()));
  // A graph file is a regular file: a directory cannot be read, and a device
  // or a pipe may never end and cannot be read twice.
  if (file && !rt::is_regular_file(file.get())) file.reset();
  return file;
}

// Allocates an array of `count` elements into the caller's variable at once,
// so it is the caller's even if the load fails later.
template <class T>
bool store_array(T **target, long long count, int line) {
  *target = host::allocate<T>(static_cast<std::size_t>(count), load_unit, line);
  return *target != nullptr;
}

}  // namespace

bool Loader::allocate() {
  const long long n = node_count_;
  const long long a = arc_count_;
  const LoadTargets &o = out_;
  // A name array holds null entries from the moment the caller has it, so a
  // caller cleaning up after a failed load releases exactly the names given.
  const auto names = [this](char ***target, long long count, int line) {
    if (!store_array(target, count, line)) return false;
    clear_names(*target, count);
    return true;
  };
  const bool ok =
      names(o.node_name, n, __LINE__) && store_array(o.node_type, n, __LINE__) && store_array(o.node_x, n, __LINE__) &&
      store_array(o.node_y, n, __LINE__) && store_array(o.node_color, n, __LINE__) &&
      store_array(o.node_diameter, n, __LINE__) && store_array(o.node_border, n, __LINE__) &&
      store_array(o.node_font_size, n, __LINE__) && store_array(o.demand, n, __LINE__) &&
      names(o.arc_name, a, __LINE__) && store_array(o.head, a, __LINE__) && store_array(o.tail, a, __LINE__) &&
      store_array(o.arc_color, a, __LINE__) && store_array(o.arc_width, a, __LINE__) &&
      store_array(o.arc_hiwidth, a, __LINE__) && store_array(o.arc_font_size, a, __LINE__) &&
      store_array(o.length, a, __LINE__) && store_array(o.cost, a, __LINE__) && store_array(o.min_cap, a, __LINE__) &&
      store_array(o.max_cap, a, __LINE__) && store_array(o.q_weight, a, __LINE__) &&
      store_array(o.q_origin, a, __LINE__) && store_array(o.weight, a, __LINE__);
  if (!ok) host::report_out_of_memory();
  return ok;
}

void Loader::run() {
  if (!header() || !allocate() || !nodes()) return;
  // The index saw every name go in new, unless it met one again.
  constexpr names::DistinctTest seen_distinct = [](int, const char *const *) { return true; };
  const names::DistinctTest distinct = names_distinct_ ? seen_distinct : NodeIndex::all_distinct;
  // A name met twice may be the mix of two versions of a file rewritten
  // meanwhile.
  if (!names_distinct_ && changed()) return;
  if (!names::check_node_names(node_count_, *out_.node_name, load_unit, distinct) || !arcs()) return;
  // The file was read twice, at different times: a rewrite in place may
  // have given a mix of two versions, every line of it well formed.
  (void)changed();
}

void load_graph(CallerString path, const LoadTargets &out, const LoadThreads &threads) {
  if (path.length < 0) {
    host::report(msg::negative_load_path_length, path.length);
    return;
  }
  path.buffer[path.length] = '\0';
  const std::string_view whole(path.buffer);

  std::string directory;
  if (const auto dir = names::dirname(whole)) {
    directory = *dir;
  } else if (!rt::getcwd(directory)) {
    host::report_cwd_failure(errno);
    return;
  }
  const std::string_view base = names::strip_graph(names::basename(whole));
  *out.name_length = static_cast<int>(base.size());
  *out.graph_name = rt::strdup(base);
  if (*out.graph_name == nullptr) {
    host::report_out_of_memory();
    return;
  }
  const std::string full_name = directory + "/" + std::string(base) + std::string(names::graph_suffix);
  const File file = open_for_reading(full_name);
  if (!file) {
    host::report(msg::open_failed, directory.c_str(), *out.graph_name);
    return;
  }
  Loader(out, file.get(), std::move(directory), threads).run();
}

}  // namespace graphfile
