// The loader's record stage: the node section, then the arc section, each
// record the quick way (quick_fields.h) when its lines are all in the
// writer's own forms, else line by line (line_records.cpp).
#include "format/texts.h"
#include "read/loader.h"
#include "read/quick_fields.h"

namespace graphfile {

// Records are read a few ahead of the one being stored, so that the index
// slots they need, fetched when they are read, have arrived when they are
// entered or looked up: at millions of nodes each is a miss to memory.
// Only stored records are consumed; the ones ahead stay in the reader's
// block, and when the stored one declines they are dropped, unstored, and
// read again line by line after it, just as a reading line by line gives
// them.
template <class Record, int lines, class Read, class Store, class Slow>
bool Loader::read_ahead(int first, int end, const Read &read, const Store &store, const Slow &slow) {
  constexpr int ahead = 8;
  Record queue[ahead];
  int queued = 0;              // records read ahead, from record i on
  const char *next = nullptr;  // where the record after the queued ones begins
  bool stalled = false;        // the record at `next` does not take the quick way
  for (int i = first; i < end; ++i) {
    if (queued == 0) {
      stalled = false;
      const char *start = in_.whole_lines(lines);
      if (start == nullptr || !read(start, queue[i % ahead])) {
        if (!slow(i)) return false;
        continue;
      }
      queued = 1;
      next = queue[i % ahead].next;
    }
    while (!stalled && queued < ahead && i + queued < end && in_.holds_whole_lines(next, lines)) {
      Record &later = queue[(i + queued) % ahead];
      if (!read(next, later)) {
        stalled = true;
        break;
      }
      next = later.next;
      ++queued;
    }
    // Halfway along the queue the slots have arrived: what they point to
    // is fetched next.
    if (queued > ahead / 2) fetch_names(queue[(i + ahead / 2) % ahead]);
    const Record &current = queue[i % ahead];
    --queued;
    switch (store(i, current)) {
      case Stored::done:
        in_.consume(current.next, lines);
        break;
      case Stored::failed:
        return false;
      case Stored::declined:
        queued = 0;
        if (!slow(i)) return false;
        break;
    }
  }
  return true;
}

NodeArrays Loader::node_arrays() const {
  const LoadTargets &o = out_;
  return {*o.node_name,     *o.node_type,   *o.node_x,         *o.node_y, *o.node_color,
          *o.node_diameter, *o.node_border, *o.node_font_size, *o.demand};
}

ArcArrays Loader::arc_arrays() const {
  const LoadTargets &o = out_;
  return {*o.arc_name, *o.tail,    *o.head,    *o.arc_color, *o.arc_width, *o.arc_hiwidth, *o.arc_font_size,
          *o.cost,     *o.min_cap, *o.max_cap, *o.length,    *o.q_weight,  *o.q_origin,    *o.weight};
}

bool Loader::nodes() {
  // Made also for a graph without nodes: its arcs are looked up all the same.
  node_index_.emplace(static_cast<std::size_t>(node_count_), *out_.node_name);
  if (node_count_ == 0) return true;
  if (parallel_) return parallel_->nodes();
  if (!in_.seek(nodes_offset_, format::line_count(arc_count_, 0) + 1)) {
    report_read_error();
    return false;
  }
  return nodes_from(0, node_count_);
}

bool Loader::nodes_from(int first, int end) {
  const NodeArrays arrays = node_arrays();
  return read_ahead<NodeRecord, format::lines_per_node>(
      first, end, [this](const char *p, NodeRecord &node) { return read_quick_node(p, node); },
      [this, &arrays](int i, const NodeRecord &node) { return store_node(i, node, arrays, Stop{}); },
      [this, &arrays](int i) { return node_by_lines(i, arrays); });
}

inline bool Loader::read_quick_node(const char *p, NodeRecord &node) const {
  if (!read_quick_node_fields(p, node)) return false;
  node.key = node_index_->key_of_padded(node.name);
  node_index_->prefetch(node.key);
  return true;
}

// A node's fields, without its key: the caller's thread makes that when it
// enters the node.
inline bool Loader::read_quick_node_fields(const char *p, NodeRecord &node) const {
  node.type = 0;
  p = quick::names_then_ints(p, &node.name, 1, &node.type, 1);
  if (p == nullptr) return false;
  for (int &value : node.display) value = 0;
  p = quick::int_line(p, node.display, 6);
  if (p == nullptr) return false;
  p = quick::reals(p, &node.demand, 1);
  if (p == nullptr) return false;
  node.next = p;
  return true;
}

bool Loader::arcs() {
  if (arc_count_ == 0) return true;
  if (parallel_) return parallel_->arcs();
  if (!in_.seek(arcs_offset_, format::header_lines + 1)) {
    report_read_error();
    return false;
  }
  return arcs_from(0, arc_count_);
}

bool Loader::arcs_from(int first, int end) {
  const ArcArrays arrays = arc_arrays();
  // An arc whose ends the index lacks is left to the line-by-line way,
  // which reports it.
  const auto store = [this, &arrays](int i, const ArcRecord &arc) {
    const Ends ends{node_index_->find(arc.head), node_index_->find(arc.tail)};
    if (ends.head == 0 || ends.tail == 0) return Stored::declined;
    return store_arc(i, arc, ends, arrays, Stop{});
  };
  return read_ahead<ArcRecord, format::lines_per_arc>(
      first, end, [this](const char *p, ArcRecord &arc) { return read_quick_arc(p, arc); }, store,
      [this, &arrays](int i) { return arc_by_lines(i, arrays); });
}

inline bool Loader::read_quick_arc(const char *p, ArcRecord &arc) const {
  std::string_view names[3];  // the arc, its tail, its head
  arc.display[0] = arc.display[1] = arc.display[2] = arc.display[3] = 0;
  p = quick::names_then_ints(p, names, 3, arc.display, 4);
  if (p == nullptr) return false;
  arc.name = names[0];
  arc.tail = node_index_->key_of_padded(names[1]);
  arc.head = node_index_->key_of_padded(names[2]);
  node_index_->prefetch(arc.head);
  node_index_->prefetch(arc.tail);
  p = quick::reals(p, arc.values, 7);
  if (p == nullptr) return false;
  arc.next = p;
  return true;
}

BlockStop Loader::quick_nodes(const char *p, int first, int end, const NodeArrays &a) const {
  NodeRecord node;
  for (int i = first; i < end; ++i) {
    if (!read_quick_node_fields(p, node)) return {i, p};
    a.type[i] = node.type;
    a.name[i] = const_cast<char *>(node.name.data());
    put_display(i, node, a);
    a.demand[i] = node.demand;
    p = node.next;
  }
  return {end, p};
}

BlockStop Loader::quick_arcs(const char *p, int first, int end, const ArcArrays &a) const {
  // Read ahead as read_ahead does, so that the ends' index slots have
  // arrived when they are looked up.
  constexpr int ahead = 8;
  ArcRecord queue[ahead];
  int queued = 0;
  const char *next = p;
  bool stalled = false;
  for (int i = first; i < end; ++i) {
    while (!stalled && queued < ahead && i + queued < end) {
      ArcRecord &later = queue[(i + queued) % ahead];
      if (!read_quick_arc(next, later)) {
        stalled = true;
        break;
      }
      next = later.next;
      ++queued;
    }
    if (queued == 0) return {i, p};
    if (queued > ahead / 2) fetch_names(queue[(i + ahead / 2) % ahead]);
    const ArcRecord &arc = queue[i % ahead];
    const Ends ends{node_index_->find(arc.head), node_index_->find(arc.tail)};
    if (ends.head == 0 || ends.tail == 0) return {i, p};
    put_display(i, arc, a);
    a.name[i] = const_cast<char *>(arc.name.data());
    a.head[i] = static_cast<int>(ends.head);
    a.tail[i] = static_cast<int>(ends.tail);
    put_values(i, arc, a);
    p = arc.next;
    --queued;
  }
  return {end, p};
}

}  // namespace graphfile
