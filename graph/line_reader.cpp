#include "line_reader.h"

#include <sys/types.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace graphfile {
namespace {

constexpr std::size_t block_size = std::size_t{1} << 20;

}  // namespace

LineReader::LineReader(std::FILE *file) : file_(file), buffer_(new char[block_size]), size_(block_size) {
  // The reader keeps its own block: the stream's buffer would only add a copy.
  (void)std::setvbuf(file_, nullptr, _IONBF, 0);
}

bool LineReader::fill() {
  if (eof_ || error_ != 0) return false;
  // Keep the unread part; grow only when it fills the whole buffer.
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    file_offset_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == size_) {  // a line longer than the buffer: double it
    std::unique_ptr<char[]> larger(new char[size_ * 2]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    size_ *= 2;
  }
  const std::size_t n = std::fread(buffer_.get() + end_, 1, size_ - end_, file_);
  end_ += n;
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
      if (error_ != 0) return 0;
      if (searched < end_) ends[found++] = end_;  // a last line without a line feed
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

long long LineReader::count_to_end(long long mark, std::uint64_t &mark_offset) {
  long long lines = 0;
  for (;;) {
    const char *p = buffer_.get() + pos_;
    const char *stop = buffer_.get() + end_;
    while (p < stop) {
      if (line_number_ + lines + 1 == mark) mark_offset = file_offset_ + static_cast<std::uint64_t>(p - buffer_.get());
      const auto *feed = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(stop - p)));
      if (feed == nullptr) break;
      ++lines;
      p = feed + 1;
    }
    pos_ = static_cast<std::size_t>(p - buffer_.get());
    if (!fill()) break;
  }
  if (pos_ < end_) {  // a last line without a line feed
    ++lines;
    pos_ = end_;
  }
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
  eof_ = false;
  line_number_ = line_number - 1;
  return true;
}

}  // namespace graphfile
