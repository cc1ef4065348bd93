#include "node_index.h"

#include <cstring>
#include <functional>

namespace graphfile {

namespace {

// At most half full, so a search ends after a slot or two.
std::size_t slots_for(std::size_t count) {
  return std::bit_ceil(count < 8 ? std::size_t{16} : 2 * count);
}

}  // namespace

NodeIndex::NodeIndex(std::size_t count, const char *const *names)
    : table_(slots_for(count) * sizeof(Slot)),
      slots_(static_cast<Slot *>(table_.get())),  // zero bytes: every slot empty
      mask_(slots_for(count) - 1),
      names_(names) {}

NodeIndex::Key NodeIndex::key(std::string_view name) {
  Key key{name, 0, 0, 0};
  // Packed in registers, byte by byte: a copy through memory here would
  // stall the wide loads that compare it.
  const auto *bytes = reinterpret_cast<const unsigned char *>(name.data());
  const std::size_t size = name.size();
  if (size <= inline_name) {
    for (std::size_t i = 0; i < size && i < 8; ++i) key.low |= std::uint64_t{bytes[i]} << (8 * i);
    for (std::size_t i = 8; i < size; ++i) key.high |= std::uint32_t{bytes[i]} << (8 * (i - 8));
    key.hash = short_hash(key.low, key.high);
  } else {
    key.hash = std::hash<std::string_view>{}(name);
    // A short name's first byte is never 0 (names are not empty and hold no
    // NUL), so this form cannot meet one.
    key.low = (key.hash & 0xFFFFFFFFu) << 32;
    key.high = static_cast<std::uint32_t>(key.hash >> 32);
  }
  return key;
}

bool NodeIndex::matches_long(const Slot &slot, const Key &key) const {
  const char *stored = names_[slot.number - 1];
  return std::memcmp(stored, key.name.data(), key.name.size()) == 0 && stored[key.name.size()] == '\0';
}

bool NodeIndex::insert(const Key &key, std::uint32_t number) {
  for (std::size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
    Slot &slot = slots_[i];
    if (slot.number == 0) {
      slot = {key.low, key.high, number};
      return true;
    }
    if (matches(slot, key)) return false;
  }
}

}  // namespace graphfile
