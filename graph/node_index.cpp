/*
 * Finds node numbers by name in a hash table with linear probing. A caller turns a name into a
 * Key, then inserts or finds with it; both walk from the same home slot to a match or an empty
 * slot. Number 0 marks an empty slot, so node numbers start at 1.
 */
#include "node_index.h"

#include <bit>
#include <functional>

namespace graphfile {

NodeIndex::NodeIndex(std::size_t count, const char *const *names) : names_(names) {
  // At most half full, so a search ends after a slot or two.
  const std::size_t size = std::bit_ceil(count < 8 ? std::size_t{16} : 2 * count);
  slots_.assign(size, Slot{});
  // The size is a power of two, so the mask wraps a position: a count of 100 gives 256 slots and
  // mask 255.
  mask_ = size - 1;
}

NodeIndex::Key NodeIndex::key(std::string_view name) {
  return {name, std::hash<std::string_view>{}(name)};
}

NodeIndex::Slot NodeIndex::probe_text(const Key &key) {
  Slot slot{};
  if (key.name.size() <= inline_name) {
    std::memcpy(slot.text, key.name.data(), key.name.size());
  } else {
    // A long name is represented by its hash, after four zero bytes.
    std::memcpy(slot.text + 4, &key.hash, sizeof key.hash);
  }
  return slot;
}

bool NodeIndex::matches(const Slot &slot, const Slot &wanted, const Key &key) const {
  // Two fixed-size loads, compared without a library call.
  std::uint64_t a = 0, b = 0;
  std::uint32_t c = 0, d = 0;
  std::memcpy(&a, slot.text, 8);
  std::memcpy(&b, wanted.text, 8);
  std::memcpy(&c, slot.text + 8, 4);
  std::memcpy(&d, wanted.text + 8, 4);
  if (((a ^ b) | (c ^ d)) != 0) return false;
  if (key.name.size() <= inline_name) return true;
  // Equal hashes don't prove equal names, so the name itself decides; node k is entry k - 1.
  const char *stored = names_[slot.number - 1];
  return std::memcmp(stored, key.name.data(), key.name.size()) == 0 && stored[key.name.size()] == '\0';
}

// Returns false for a duplicate, which keeps its first number.
bool NodeIndex::insert(const Key &key, std::uint32_t number) {
  const Slot wanted = probe_text(key);
  for (std::size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
    Slot &slot = slots_[i];
    if (slot.number == 0) {
      slot = wanted;
      slot.number = number;
      return true;
    }
    if (matches(slot, wanted, key)) return false;
  }
}

std::uint32_t NodeIndex::find(const Key &key) const {
  const Slot wanted = probe_text(key);
  for (std::size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
    const Slot &slot = slots_[i];
    if (slot.number == 0) return 0;
    if (matches(slot, wanted, key)) return slot.number;
  }
}

}  // namespace graphfile
