// Reading a file line by line in large blocks, without a call per line.
#ifndef GRAPHFILE_READ_LINE_READER_H
#define GRAPHFILE_READ_LINE_READER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace graphfile {

// The line feeds in the `size` bytes at `p`.
long long count_feeds(const char *p, std::size_t size);

// Hands out the lines of a file, each without its line feed, from a block
// buffer that grows only for a line longer than itself.  A last line without
// a line feed is still a line; an empty file has none.  Lines are numbered
// from 1.  Read errors end the lines and are kept for the caller to report.
class LineReader {
 public:
  explicit LineReader(std::FILE *file);

  // The next line, or false at the end of the file or on a read error.  The
  // view lasts until the next call.
  bool next(std::string_view &line) { return next_lines(&line, 1) == 1; }

  // The next `count` lines (1 to 4) at once, all valid until the next call;
  // fewer only at the end of the file or on a read error (error() tells
  // which), and then the lines before the end or the failed read.  Returns
  // how many.
  int next_lines(std::string_view *lines, int count);

  // Bytes that may be read past the end of the lines `whole_lines` gives.
  static constexpr std::size_t padding = 64;

  // The start of the next `count` lines (1 to 3), all in the buffer and
  // each ending in a line feed (a last line without one gets one here),
  // followed by `padding` readable bytes: a scanner may run over them to the
  // line feeds without checking for their end.  Null when the file holds
  // fewer lines or a read fails; nothing is consumed either way.
  const char *whole_lines(int count);

  // True when `count` (1 to 3) whole lines start at `p`, a line start in
  // what `whole_lines` gave last, without reading more: they keep to its
  // promise, and what it gave stays valid.
  bool holds_whole_lines(const char *p, int count) const {
    const std::size_t feed = tail_feeds_[count - 1];
    return feeds_known_ && feed != npos && feed >= static_cast<std::size_t>(p - buffer_.get());
  }

  // Consumes the `count` lines that end just before `next`, which
  // `whole_lines` gave.
  void consume(const char *next, int count) {
    const auto at = static_cast<std::size_t>(next - buffer_.get());
    if (at < end_) {
      pos_ = at;
    } else {
      // The block is used up, perhaps with the line feed given to a last
      // line without one: no feed it knows of starts another line.
      pos_ = end_;
      feeds_known_ = false;
    }
    line_number_ += count;
  }

  // Skips lines up to the end of the file and returns how many there were.
  // When line `mark` (a line number) is among them, `mark_offset` is set to
  // the file offset at which it begins.
  long long count_to_end(long long mark, std::uint64_t &mark_offset);

  // Number of the line `next` returned last (0 before the first).
  long long line_number() const { return line_number_; }

  // File offset at which the next line begins.
  std::uint64_t next_offset() const { return file_offset_ + static_cast<std::uint64_t>(pos_); }

  // Goes back to `offset`, the start of line `line_number`.
  bool seek(std::uint64_t offset, long long line_number);

  // The errno of a failed read or seek, or 0.
  int error() const { return error_; }

 private:
  bool fill();
  void find_tail_feeds();

  std::FILE *file_;
  // Not cleared when made: only the bytes read into it (and the padding
  // after them, cleared) are ever looked at, so a small file touches only
  // the pages it fills.
  std::unique_ptr<char[]> buffer_;
  std::size_t size_;
  std::size_t pos_ = 0;            // start of the unread part of the buffer
  std::size_t end_ = 0;            // end of the valid bytes
  std::uint64_t file_offset_ = 0;  // file offset of buffer_[0]
  long long line_number_ = 0;
  bool eof_ = false;
  int error_ = 0;
  // The buffer offsets of its last three line feeds (a missing one: npos),
  // found again after each read; feed k-1 at or after pos_ means k whole
  // lines are there.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t tail_feeds_[3] = {};
  bool feeds_known_ = false;
};

}  // namespace graphfile

#endif  // GRAPHFILE_READ_LINE_READER_H
