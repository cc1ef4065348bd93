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

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "../runtime/runtime.h"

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

  // The same key for a name that has at least 16 readable bytes from its
  // start (it may be followed by anything): packed with two loads.
  static Key key_of_padded(std::string_view name) {
    if (name.size() > inline_name) return key(name);
    Key k{name, 0, 0, 0};
    const std::size_t size = name.size();
    std::uint64_t low;
    std::uint32_t high;
    std::memcpy(&low, name.data(), sizeof low);
    std::memcpy(&high, name.data() + 8, sizeof high);
    if constexpr (std::endian::native == std::endian::big) {
      low = __builtin_bswap64(low);
      high = __builtin_bswap32(high);
    }
    k.low = size >= 8 ? low : low & ((std::uint64_t{1} << (8 * size)) - 1);
    k.high = size <= 8 ? 0 : high & static_cast<std::uint32_t>((std::uint64_t{1} << (8 * (size - 8))) - 1);
    k.hash = short_hash(k.low, k.high);
    return k;
  }

  // Starts loading the slot where `key`'s search begins.
  void prefetch(const Key &key) const { __builtin_prefetch(&slots_[key.hash & mask_]); }

  // Enters node `number` (from 1) under `key`.  False when the name is
  // already there; the index keeps the first number.
  bool insert(const Key &key, std::uint32_t number);

  // The number of the node named `key`, or 0.
  std::uint32_t find(const Key &key) const {
    for (std::size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      const Slot &slot = slots_[i];
      if (slot.number == 0) return 0;
      if (matches(slot, key)) return slot.number;
    }
  }

 private:
  static constexpr std::size_t inline_name = 12;

  struct Slot {
    std::uint64_t low;
    std::uint32_t high;
    std::uint32_t number;  // 0: empty
  };
  static_assert(sizeof(Slot) == 16);

  bool matches(const Slot &slot, const Key &key) const {
    if (slot.low != key.low || slot.high != key.high) return false;
    return key.name.size() <= inline_name || matches_long(slot, key);
  }
  bool matches_long(const Slot &slot, const Key &key) const;

  // The hash of a packed short name (it holds no NUL, so the padding tells
  // its length): the finaliser of MurmurHash3, which spreads every input
  // bit over all 64, applied to both words.
  static std::uint64_t short_hash(std::uint64_t low, std::uint32_t high) {
    std::uint64_t h = low ^ (std::uint64_t{high} * 0x9E3779B97F4A7C15ULL);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
  }

  rt::ZeroedBlock table_;
  Slot *slots_;
  std::size_t mask_;
  const char *const *names_;
};

}  // namespace graphfile

#endif  // GRAPHFILE_NAMES_NODE_INDEX_H
