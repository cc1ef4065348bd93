// An index from node name to node number: the loader resolves arc ends
// through it, and the name check finds duplicates with it.
//
// It is built once, in file order, and then read twice per arc, in an order
// the file decides: at millions of nodes nearly every lookup would miss the
// cache.  So the table is flat and small, a name of up to 12 bytes is kept
// packed in its own 16-byte slot (one cache line read answers the lookup),
// and the caller can prefetch a slot well before it asks.  A longer name
// keeps its hash in the slot and is compared with the node's name block.
#ifndef GRAPHFILE_NAMES_NODE_INDEX_H
#define GRAPHFILE_NAMES_NODE_INDEX_H

#include <cstdint>
#include <string_view>
#include <vector>

namespace graphfile {

class NodeIndex {
 public:
  // A name as the table compares it, made once and used for prefetch and
  // lookup: its hash and its packed text.
  struct Key {
    std::string_view name;
    std::uint64_t hash;
    std::uint64_t low;   // bytes 0 to 7 of a short name, byte i in bits 8i
    std::uint32_t high;  // bytes 8 to 11; a long name: 0 in byte 0, its hash in bytes 4 to 11
  };

  // Room for `count` nodes whose names are `names[0..count)` (NUL-terminated
  // blocks that outlive the index).
  NodeIndex(std::size_t count, const char *const *names);

  static Key key(std::string_view name);

  // Starts loading the slot where `key`'s search begins.
  void prefetch(const Key &key) const { __builtin_prefetch(&slots_[key.hash & mask_]); }

  // Enters node `number` (from 1) under `key`.  False when the name is
  // already there; the index keeps the first number.
  bool insert(const Key &key, std::uint32_t number);

  // The number of the node named `key`, or 0.
  std::uint32_t find(const Key &key) const;

 private:
  static constexpr std::size_t inline_name = 12;

  struct Slot {
    std::uint64_t low;
    std::uint32_t high;
    std::uint32_t number;  // 0: empty
  };
  static_assert(sizeof(Slot) == 16);

  bool matches(const Slot &slot, const Key &key) const;

  std::vector<Slot> slots_;
  std::size_t mask_;
  const char *const *names_;
};

}  // namespace graphfile

#endif  // GRAPHFILE_NAMES_NODE_INDEX_H
