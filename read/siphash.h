// SipHash (Aumasson and Bernstein): a keyed hash made for hash tables whose
// keys come from whoever an input comes from.  It withstands chosen
// inputs, as hashes with a seed mixed into an unkeyed design do not.
// `siphash<C, D>` has C rounds per word and D at the end; SipHash-2-4 is
// the reference form, and the tests check it against libsodium's.
#ifndef GRAPHFILE_READ_SIPHASH_H
#define GRAPHFILE_READ_SIPHASH_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace graphfile {

// A little-endian word of 8 bytes at `p`.
inline std::uint64_t little_endian_word(const unsigned char *p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The hash of `text` under the 16-byte key `key`, as the reference code's
// 8 bytes read as a little-endian word.
template <int C, int D>
std::uint64_t siphash(std::string_view text, const unsigned char (&key)[16]) {
  const std::uint64_t k0 = little_endian_word(key);
  const std::uint64_t k1 = little_endian_word(key + 8);
  std::uint64_t v0 = k0 ^ 0x736F6D6570736575ULL;
  std::uint64_t v1 = k1 ^ 0x646F72616E646F6DULL;
  std::uint64_t v2 = k0 ^ 0x6C7967656E657261ULL;
  std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  const auto rounds = [&](int count) {
    for (int i = 0; i < count; ++i) {
      v0 += v1;
      v1 = std::rotl(v1, 13);
      v1 ^= v0;
      v0 = std::rotl(v0, 32);
      v2 += v3;
      v3 = std::rotl(v3, 16);
      v3 ^= v2;
      v0 += v3;
      v3 = std::rotl(v3, 21);
      v3 ^= v0;
      v2 += v1;
      v1 = std::rotl(v1, 17);
      v1 ^= v2;
      v2 = std::rotl(v2, 32);
    }
  };
  const auto absorb = [&](std::uint64_t word) {
    v3 ^= word;
    rounds(C);
    v0 ^= word;
  };
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t size = text.size();
  const std::size_t whole = size & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) absorb(little_endian_word(bytes + i));
  // The last word: the bytes left over, and the length's low byte on top.
  std::uint64_t last = std::uint64_t{size & 0xFF} << 56;
  for (std::size_t i = whole; i < size; ++i) last |= std::uint64_t{bytes[i]} << (8 * (i - whole));
  absorb(last);
  v2 ^= 0xFF;
  rounds(D);
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace graphfile

#endif  // GRAPHFILE_READ_SIPHASH_H
