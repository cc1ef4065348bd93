#include "read/line_reader.h"

#include <sys/types.h>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__SSE2__) && !defined(GRAPHFILE_NO_SSE2)
#include <emmintrin.h>
#endif

namespace graphfile {
namespace {

constexpr std::size_t block_size = std::size_t{1} << 20;

}  // namespace

// Sixteen or eight bytes at a time, with counts kept per byte lane and
// summed before a lane can overflow.  GRAPHFILE_NO_SSE2 takes the
// word-at-a-time way on x86 as well, for tests.
long long count_feeds(const char *p, std::size_t size) {
  long long feeds = 0;
  std::size_t i = 0;
#if defined(__SSE2__) && !defined(GRAPHFILE_NO_SSE2)
  const __m128i feed = _mm_set1_epi8('\n');
  const auto at = [p, feed](std::size_t offset) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + offset)), feed);  // a match is -1
  };
  while (i + 16 <= size) {
    __m128i lanes = _mm_setzero_si128();
    // Up to 255 matches per lane: 63 rounds of four blocks, then single ones.
    for (int round = 0; round < 63 && i + 64 <= size; ++round, i += 64) {
      lanes = _mm_sub_epi8(lanes, _mm_add_epi8(_mm_add_epi8(at(i), at(i + 16)), _mm_add_epi8(at(i + 32), at(i + 48))));
    }
    for (int round = 0; round < 3 && i + 16 <= size; ++round, i += 16) lanes = _mm_sub_epi8(lanes, at(i));
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    feeds += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#else
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t low7 = ones * 0x7F;
  while (i + 8 <= size) {
    std::uint64_t lanes = 0;
    for (int round = 0; round < 255 && i + 8 <= size; ++round, i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      const std::uint64_t x = w ^ (ones * '\n');  // a feed becomes 0
      // Bit 7 of each byte of t is clear exactly when that byte of x is 0;
      // no carry crosses a byte.
      const std::uint64_t t = ((x & low7) + low7) | x;
      lanes += (~t & (ones * 0x80)) >> 7;
    }
    const std::uint64_t pairs = (lanes & 0x00FF00FF00FF00FFULL) + ((lanes >> 8) & 0x00FF00FF00FF00FFULL);
    feeds += static_cast<long long>((pairs * 0x0001000100010001ULL) >> 48);
  }
#endif
  for (; i < size; ++i) feeds += p[i] == '\n';
  return feeds;
}

LineReader::LineReader(std::FILE *file) : file_(file), buffer_(new char[block_size + padding]), size_(block_size) {
  // The reader keeps its own block: the stream's buffer would only add a copy.
  (void)std::setvbuf(file_, nullptr, _IONBF, 0);
}

bool LineReader::fill() {
  if (eof_ || error_ != 0) return false;
  feeds_known_ = false;
  // Keep the unread part; grow only when it fills the whole buffer.
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    file_offset_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == size_) {  // a line longer than the buffer: double it
    std::unique_ptr<char[]> larger(new char[size_ * 2 + padding]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    size_ *= 2;
  }
  const std::size_t n = std::fread(buffer_.get() + end_, 1, size_ - end_, file_);
  end_ += n;
  std::memset(buffer_.get() + end_, 0, padding);
  if (n == 0) {
    if (std::ferror(file_)) {
      error_ = errno != 0 ? errno : EIO;
      return false;
    }
    eof_ = true;
    return false;
  }
  return true;
}

int LineReader::next_lines(std::string_view *lines, int count) {
  // Find the ends of all `count` lines before handing any out, so that a
  // refill (which moves the unread part) happens while none is held.
  std::size_t ends[4];
  if (count < 1 || count > 4) return 0;
  int found = 0;
  std::size_t searched = pos_;
  for (;;) {
    while (found < count) {
      const auto *feed = static_cast<const char *>(std::memchr(buffer_.get() + searched, '\n', end_ - searched));
      if (feed == nullptr) break;
      ends[found++] = static_cast<std::size_t>(feed - buffer_.get());
      searched = ends[found - 1] + 1;
    }
    if (found == count) break;
    const std::size_t before = pos_;
    const bool more = fill();
    const std::size_t moved = before - pos_;  // fill moves the unread part to the front
    for (int i = 0; i < found; ++i) ends[i] -= moved;
    searched -= moved;
    if (!more) {
      if (error_ == 0 && searched < end_) ends[found++] = end_;  // a last line without a line feed
      break;
    }
  }
  for (int i = 0; i < found; ++i) {
    lines[i] = std::string_view(buffer_.get() + pos_, ends[i] - pos_);
    pos_ = ends[i] < end_ ? ends[i] + 1 : end_;
    ++line_number_;
  }
  return found;
}

void LineReader::find_tail_feeds() {
  int found = 0;
  if (eof_ && end_ > pos_ && buffer_[end_ - 1] != '\n') {
    buffer_[end_] = '\n';  // the last line's own, in the padding
    tail_feeds_[found++] = end_;
  }
  for (std::size_t i = end_; i > pos_ && found < 3; --i) {
    if (buffer_[i - 1] == '\n') tail_feeds_[found++] = i - 1;
  }
  for (; found < 3; ++found) tail_feeds_[found] = npos;
  feeds_known_ = true;
}

const char *LineReader::whole_lines(int count) {
  if (count < 1 || count > 3) return nullptr;
  for (;;) {
    if (!feeds_known_) find_tail_feeds();
    const std::size_t feed = tail_feeds_[count - 1];
    if (feed != npos && feed >= pos_) return buffer_.get() + pos_;
    if (eof_ || error_ != 0) return nullptr;
    (void)fill();  // reads more, or marks the end, and the feeds are found again
  }
}

long long LineReader::count_to_end(long long mark, std::uint64_t &mark_offset) {
  long long lines = 0;
  bool marked = false;
  char last = '\n';  // the last byte counted
  for (;;) {
    const char *p = buffer_.get() + pos_;
    const char *const stop = buffer_.get() + end_;
    if (p < stop) {
      const long long first = line_number_ + lines + 1;  // the line at p, or going on at p
      const long long feeds = count_feeds(p, static_cast<std::size_t>(stop - p));
      if (!marked && mark >= first && mark <= first + feeds) {
        // Line `mark` starts after the (mark - first)th feed here.
        for (long long number = first; number < mark; ++number) {
          p = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p))) + 1;
        }
        mark_offset = file_offset_ + static_cast<std::uint64_t>(p - buffer_.get());
        marked = true;
      }
      lines += feeds;
      last = stop[-1];
      pos_ = end_;
    }
    if (!fill()) break;
  }
  if (last != '\n') ++lines;  // a last line without a line feed
  line_number_ += lines;
  return lines;
}

bool LineReader::seek(std::uint64_t offset, long long line_number) {
  if (error_ != 0) return false;
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  file_offset_ = offset;
  pos_ = end_ = 0;
  feeds_known_ = false;
  eof_ = false;
  line_number_ = line_number - 1;
  return true;
}

}  // namespace graphfile
