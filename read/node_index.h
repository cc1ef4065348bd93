// An index from node name to node number: the loader resolves arc ends
// through it, and the name check finds duplicates with it.
//
// It is built once, in file order, and then read twice per arc, in an order
// the file decides: at millions of nodes nearly every lookup would miss the
// cache, and the table's size decides how many also miss the TLB.  So the
// tables are flat and small, one read of a slot answers a lookup, and the
// caller can prefetch a slot well before it asks.
//
// Names of up to 7 bytes, the most common, go to a table of 8-byte words:
// their 56 bits are spread by a hash that is a bijection, so the search's
// start and the hash's remaining bits together are the name itself, and a
// word holds them with the node number and the distance from that start.
// Longer names go to a table of 16-byte slots: a name of up to 12 bytes is
// kept packed in its slot, a longer one keeps 48 bits of its hash there and
// where the index's own copy of the name begins.  That copy (its length,
// then its bytes), in one block of long names in the order they were
// entered, is what a lookup compares:
// the node's name block would be two dependent misses away (the names
// array, then the block), the copy is one, and the loader fetches it ahead
// with prefetch_name() once the slot has arrived.  The class of the first
// name entered gets its table at full size at once; the other grows as
// needed.
//
// A file is written by whoever sends it, who could pick names that all
// start their searches in one place and make every insert and lookup walk
// past all the others.  So every hash is keyed by a secret that each index
// draws from the system's random source: names picked against one key (or
// against none) are spread by another like any names.  And an insert that
// has to go further than a limit from its start, which keyed hashes make
// all but impossible, moves every name into an ordered tree instead, where
// each lookup takes a number of comparisons logarithmic in the node count.
// Either way the index gives the same answers.
#ifndef GRAPHFILE_READ_NODE_INDEX_H
#define GRAPHFILE_READ_NODE_INDEX_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "runtime/runtime.h"

// The longest insert search before the index turns to its ordered tree.  A
// build for tests may set it lower.
#ifndef GRAPHFILE_NODE_INDEX_LONGEST_PROBE
#define GRAPHFILE_NODE_INDEX_LONGEST_PROBE 128
#endif

namespace graphfile {

class NodeIndex {
 public:
  // A name as the tables compare it, made once by the index and used for
  // its prefetch and lookup: its hash, keyed by that index's secret, and
  // its packed text.
  struct Key {
    std::string_view name;
    std::uint64_t hash;  // up to 7 bytes: below 2^56, one-to-one with `low`
    std::uint64_t low;   // bytes 0 to 7 of a name of up to 12, byte i in bits 8i; a
                         // longer name: 0, but its hash's bits 0 to 15 in bits 48 to 63
    std::uint32_t high;  // bytes 8 to 11; a longer name: its hash's bits 16 to 47
  };

  // What keys the hashes.  Any bytes will do: the index makes the
  // multipliers odd and the short ones fit 56 bits.
  struct Secret {
    std::uint64_t short_xor, short_multiplier;  // names of up to 7 bytes
    std::uint64_t low_xor, low_multiplier;      // 8 to 12 bytes: bytes 0 to 7
    std::uint64_t high_xor, high_multiplier;    // and bytes 8 to 11
    unsigned char long_key[16];                 // longer names: SipHash's key
  };

  // In a table at most half full, under a key the names know nothing of, an
  // insert goes this far with odds of about 10^-14; past it, the names are
  // taken to have been picked against the index.
  static constexpr std::size_t default_longest_probe = GRAPHFILE_NODE_INDEX_LONGEST_PROBE;

  // What tests and the benchmark may set instead of the defaults.
  struct Tuning {
    // The distance a short name's word keeps; a word farther from its start
    // is checked against the node's name instead.
    std::uint64_t longest_step = ~std::uint64_t{0};
    // An insert that would go more than this many slots past its start
    // moves the index to its ordered tree.
    std::size_t longest_probe = default_longest_probe;
    // The hashes' key; none: one from the system's random source.
    const Secret *secret = nullptr;
  };

  // Room for `count` nodes whose names are `names[0..count)` (NUL-terminated
  // blocks that outlive the index; a name is read only once its node is
  // being entered), keyed by a secret of its own.
  NodeIndex(std::size_t count, const char *const *names);
  NodeIndex(std::size_t count, const char *const *names, const Tuning &tuning);

  // The key of `name` in this index.
  Key key(std::string_view name) const;

  // The same key for a name that has at least 16 readable bytes from its
  // start (it may be followed by anything): packed with two loads.
  Key key_of_padded(std::string_view name) const {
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
    k.hash = size <= short_name ? short_hash(k.low) : inline_hash(k.low, k.high);
    return k;
  }

  // Starts loading the slot where `key`'s search begins.
  void prefetch(const Key &key) const {
    const void *slot = key.name.size() <= short_name ? static_cast<const void *>(short_.start(key.hash))
                                                     : static_cast<const void *>(&slots_[key.hash & mask_]);
    __builtin_prefetch(slot);
    // With the two tables to choose from, GCC left the hint out of the
    // loader; an empty asm that takes the address keeps it in.
    asm volatile("" : : "r"(slot));
  }

  // Starts loading the index's copy of the name that `key`'s first slot
  // holds, when that is a longer name of the same hash: called once the
  // slot has had time to arrive after prefetch(), so that the compare of a
  // lookup does not wait on the copy.
  void prefetch_name(const Key &key) const {
    if (key.name.size() <= inline_name) return;
    const Slot &slot = slots_[key.hash & mask_];
    if (slot.high == key.high && (slot.low & ~offset_bits) == key.low) {
      __builtin_prefetch(long_names_.data() + long_offset(slot));
    }
  }

  // True when the `count` names are distinct: every one entered into an
  // index of its own, made for this.  The name check's quick test.  Throws
  // std::bad_alloc when a table cannot be had.
  static bool all_distinct(int count, const char *const *names);

  // Enters node `number` (from 1, at most the count) under `key`.  False
  // when the name is already there; the index keeps the first number.
  // Throws std::bad_alloc when a table cannot grow.
  bool insert(const Key &key, std::uint32_t number);

  // The number of the node named `key`, or 0.  Kept inline in the
  // loader's loops: out of line, a load of 10^6 arcs took 2% more
  // instructions.
  [[gnu::always_inline]] std::uint32_t find(const Key &key) const {
    const std::uint32_t number = key.name.size() <= short_name ? short_.find(key, names_) : find_long(key);
    // Once ordered, the tables stay empty: every search ends at once.
    if (number != 0 || !ordered_) return number;
    return find_ordered(key);
  }

  // Where `key`'s search begins in a table of its class with `slots` slots
  // (a power of two): short names by their hash's top bits, longer ones by
  // its low bits.
  static std::size_t start_slot(const Key &key, std::size_t slots) {
    if (key.name.size() <= short_name) return key.hash >> (56 - std::countr_zero(slots));
    return key.hash & (slots - 1);
  }
  // The slots of the table that the first name's class gets for `count`
  // nodes: twice the count, rounded up to a power of two.
  static std::size_t full_slots(std::size_t count) { return std::bit_ceil(count < 8 ? std::size_t{16} : 2 * count); }

  // Seams for tests and the benchmark: whether the names have moved to the
  // ordered tree, and the longest search an insert has made in the tables
  // (in slots past its start).
  bool ordered() const { return ordered_; }
  std::size_t longest_probe() const;

 private:
  static constexpr std::size_t short_name = 7;
  static constexpr std::size_t inline_name = 12;

  enum class Entered { added, present, too_far };

  // Names of up to 7 bytes.  A word, for a table of 2^k words and node
  // numbers of n bits: the hash's low 56 - k bits (its top k bits are where
  // the search starts), then the distance from there, then the number.  The
  // distance field has the bits left over: 8 or more at full size, 2 or more
  // when small.  A word at its largest value or farther holds that value,
  // so its start is unknown, and it is confirmed by the node's name.  Zero
  // is an empty word, as no node number is 0.
  class ShortTable {
   public:
    ShortTable(std::size_t words, std::size_t count, const Tuning &tuning);
    const std::uint64_t *start(std::uint64_t hash) const { return &words_[hash >> rest_bits_]; }
    std::uint32_t find(const Key &key, const char *const *names) const;
    Entered insert(const Key &key, std::uint32_t number, const char *const *names);
    std::size_t size() const { return mask_ + 1; }
    std::size_t entries() const { return entries_; }
    std::size_t longest_probe() const { return longest_probe_; }
    // Moves every word into `bigger`, which is empty; `owner` hashes the
    // names of far words.  False when a word would land too far.
    bool move_to(ShortTable &bigger, const NodeIndex &owner) const;
    // Calls `f` with the number of every node in the table.
    template <class F>
    void each_number(const F &f) const {
      for (std::size_t i = 0; i <= mask_; ++i) {
        if (words_[i] != 0) f(static_cast<std::uint32_t>(words_[i] >> number_shift_));
      }
    }

   private:
    // Enters a name known to be new; false when it would land too far.
    bool place(std::uint64_t hash, std::uint32_t number);
    std::uint64_t word(std::uint64_t hash, std::uint64_t step, std::uint32_t number) const {
      return (hash & rest_mask_) | (step << rest_bits_) | (std::uint64_t{number} << number_shift_);
    }

    rt::ZeroedBlock block_;
    std::uint64_t *words_;
    std::size_t mask_;
    unsigned rest_bits_;       // 56 - k
    unsigned number_shift_;    // 64 - n
    std::uint64_t rest_mask_;  // the hash's bits a word keeps
    std::uint64_t key_mask_;   // those and the distance
    std::uint64_t top_step_;   // the largest distance kept: the field's largest value, or less
    std::uint64_t limit_;      // the longest search an insert may make
    std::size_t entries_ = 0;
    std::size_t longest_probe_ = 0;
  };

  struct Slot {
    std::uint64_t low;
    std::uint32_t high;
    std::uint32_t number;  // 0: empty
  };
  static_assert(sizeof(Slot) == 16);

  // True when the NUL-terminated `stored` is `key`'s name.
  static bool same_name(const char *stored, const Key &key);

  // A longer name's slot: byte 0 is 0 (a packed name's never is, as names
  // hold no NUL), bits 8 to 47 of `low` where its copy begins in
  // `long_names_`, the rest its hash's bits 0 to 47.
  static constexpr std::uint64_t offset_bits = ((std::uint64_t{1} << 40) - 1) << 8;
  static constexpr std::uint64_t longest_offset = (std::uint64_t{1} << 40) - 1;
  static std::uint64_t long_offset(const Slot &slot) { return (slot.low & offset_bits) >> 8; }

  bool matches(const Slot &slot, const Key &key) const {
    if (key.name.size() <= inline_name) return slot.low == key.low && slot.high == key.high;
    if (slot.high != key.high || (slot.low & ~offset_bits) != key.low) return false;
    return same_long_name(long_names_.data() + long_offset(slot), key);
  }
  // Whether the copy at `stored` (its length in 4 bytes, then its bytes)
  // is `key`'s name, a name of more than 8 bytes: compared a word at a
  // time, the last word overlapping the one before, without a call.
  static bool same_long_name(const char *stored, const Key &key) {
    const char *name = key.name.data();
    const std::size_t size = key.name.size();
    std::uint32_t stored_size;
    std::memcpy(&stored_size, stored, sizeof stored_size);
    if (stored_size != size) return false;
    stored += sizeof stored_size;
    std::uint64_t a, b, differ = 0;
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      std::memcpy(&a, stored + i, 8);
      std::memcpy(&b, name + i, 8);
      differ |= a ^ b;
    }
    std::memcpy(&a, stored + size - 8, 8);
    std::memcpy(&b, name + size - 8, 8);
    return (differ | (a ^ b)) == 0;
  }
  // Keeps a copy of the longer name `name` and gives where it begins.
  std::uint64_t keep_long_name(std::string_view name);
  std::uint32_t find_long(const Key &key) const {
    for (std::size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      const Slot &slot = slots_[i];
      if (slot.number == 0) return 0;
      if (matches(slot, key)) return slot.number;
    }
  }
  Entered insert_long(const Key &key, std::uint32_t number);
  // Doubles the long table; false, with the table as it was, when a slot
  // would land too far.
  bool grow_long();

  // The ordered tree, which holds every name once the tables have met a
  // search that was too long.
  void go_ordered();
  bool insert_ordered(std::uint32_t number, std::size_t size);
  std::uint32_t find_ordered(const Key &key) const;

  // The hash of a packed name of up to 7 bytes: an xor with the key and a
  // multiplication by its odd number, then MurmurHash3's finaliser, all cut
  // to 56 bits.  Each step (an xor, an xor with a right shift, a
  // multiplication by an odd number) can be undone, so no two names share
  // a hash.
  std::uint64_t short_hash(std::uint64_t low) const {
    constexpr std::uint64_t bits56 = (std::uint64_t{1} << 56) - 1;
    std::uint64_t h = ((low ^ secret_.short_xor) * secret_.short_multiplier) & bits56;
    h ^= h >> 29;
    h = (h * 0xFF51AFD7ED558CCDULL) & bits56;
    h ^= h >> 32;
    h = (h * 0xC4CEB9FE1A85EC53ULL) & bits56;
    h ^= h >> 29;
    return h;
  }

  // The hash of a packed name of 8 to 12 bytes (it holds no NUL, so the
  // padding tells its length): each word xored with its key and multiplied
  // by its odd number, the two xored, and that through the finaliser of
  // MurmurHash3, which spreads every bit over all 64.
  std::uint64_t inline_hash(std::uint64_t low, std::uint32_t high) const {
    return rt::murmur_mix(((low ^ secret_.low_xor) * secret_.low_multiplier) ^
                          ((std::uint64_t{high} ^ secret_.high_xor) * secret_.high_multiplier));
  }

  // The hash of a longer name: SipHash under the key.
  std::uint64_t long_hash(std::string_view name) const;

  // The hash a slot of the long table was entered under.
  // (for a longer name, the 48 bits the slot keeps: more than any table's
  // size needs).
  std::uint64_t slot_hash(const Slot &slot) const {
    if ((slot.low & 0xFF) == 0) return (slot.low >> 48) | (std::uint64_t{slot.high} << 16);
    return inline_hash(slot.low, slot.high);
  }

  Secret secret_;
  std::size_t count_;
  Tuning tuning_;
  const char *const *names_;
  bool sized_ = false;    // the first name's table has its full size
  bool ordered_ = false;  // every name is in the tree, none in the tables
  ShortTable short_;
  rt::ZeroedBlock table_;
  Slot *slots_;
  std::size_t mask_;
  std::size_t long_entries_ = 0;
  std::size_t long_probe_ = 0;   // the long table's longest insert search
  std::size_t table_probe_ = 0;  // the longest of both before they were emptied for the tree
  // The longer names of the long table, each after its length in 4 bytes,
  // in the order they were entered.
  std::vector<char> long_names_;
  std::map<std::string_view, std::uint32_t, std::less<>> tree_;
};

inline bool NodeIndex::same_name(const char *stored, const Key &key) {
  return std::memcmp(stored, key.name.data(), key.name.size()) == 0 && stored[key.name.size()] == '\0';
}

inline std::uint32_t NodeIndex::ShortTable::find(const Key &key, const char *const *names) const {
  std::size_t i = key.hash >> rest_bits_;
  for (std::uint64_t step = 0;; ++step, i = (i + 1) & mask_) {
    const std::uint64_t w = words_[i];
    if (w == 0) return 0;
    const std::uint64_t kept = step < top_step_ ? step : top_step_;
    if ((w & key_mask_) == word(key.hash, kept, 0)) {
      const auto number = static_cast<std::uint32_t>(w >> number_shift_);
      if (kept < top_step_ || same_name(names[number - 1], key)) return number;
    }
  }
}

}  // namespace graphfile

#endif  // GRAPHFILE_READ_NODE_INDEX_H
