// The line reader against the lines of the text it reads: how many lines
// count_to_end finds and where its mark begins, and the lines whole_lines
// hands out and consume takes, around the edges of its 1 MiB blocks, in a
// buffer grown for a long line, and at a last line without its line feed.
// The same tests run in a second executable whose reader counts line feeds
// a word at a time instead of with SSE2.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "read/line_reader.h"

namespace {

using graphfile::LineReader;

constexpr std::size_t block = std::size_t{1} << 20;  // the reader's block

// A file holding `text`, open for reading, removed when the object goes.
class TextFile {
 public:
  explicit TextFile(const std::string &text) {
#if defined(_WIN32)
    // No mkstemp: a random name, written in binary.
    path_ = (std::filesystem::temp_directory_path() / ("graphfile-reader-" + std::to_string(std::random_device{}())))
                .string();
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "graphfile-reader-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    path_ = pattern;
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("write failed");
      done += static_cast<std::size_t>(n);
    }
    (void)::close(fd);
#endif
    file_ = std::fopen(path_.string().c_str(), "rb");
    if (file_ == nullptr) throw std::runtime_error("fopen failed");
  }
  ~TextFile() {
    (void)std::fclose(file_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TextFile(const TextFile &) = delete;
  TextFile &operator=(const TextFile &) = delete;
  std::FILE *get() const {
    return file_;
  }

 private:
  std::filesystem::path path_;
  std::FILE *file_ = nullptr;
};

// The lines of `text` as the reader must give them: each without its line
// feed, a last one without a line feed included.
class Lines {
 public:
  explicit Lines(const std::string &text) : text_(text) {
    for (std::size_t start = 0; start < text.size();) {
      starts_.push_back(start);
      const std::size_t feed = text.find('\n', start);
      if (feed == std::string::npos) {
        ends_.push_back(text.size());
        break;
      }
      ends_.push_back(feed);
      start = feed + 1;
    }
  }
  long long count() const { return static_cast<long long>(starts_.size()); }
  // Line `number`, from 1, and the offset at which it begins.
  std::string_view line(long long number) const {
    const auto k = static_cast<std::size_t>(number - 1);
    return std::string_view(text_).substr(starts_[k], ends_[k] - starts_[k]);
  }
  std::uint64_t start(long long number) const { return starts_[static_cast<std::size_t>(number - 1)]; }
  // The number of the line in which byte `offset` lies.
  long long line_at(std::size_t offset) const {
    long long low = 1;
    long long high = count();
    while (low < high) {
      const long long mid = (low + high + 1) / 2;
      if (start(mid) <= offset) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    return low;
  }

 private:
  const std::string &text_;
  std::vector<std::size_t> starts_, ends_;
};

// Lines of 0 to `longest` letters up to `size` bytes.
std::string random_lines(std::size_t size, unsigned seed, std::size_t longest = 200, bool last_feed = true) {
  std::mt19937 random(seed);
  std::string text;
  text.reserve(size + longest + 1);
  while (text.size() < size) {
    const std::size_t length = random() % (longest + 1);
    for (std::size_t k = 0; k < length; ++k) text += static_cast<char>('a' + random() % 26);
    text += '\n';
  }
  if (!last_feed) text += "last";
  return text;
}

// `count` bytes, a line feed every `period` of them.
std::string every(std::size_t period, std::size_t count) {
  std::string text(count, 'x');
  for (std::size_t k = period - 1; k < count; k += period) text[k] = '\n';
  return text;
}

// Lines of 99 letters, the last one cut so that a line ends with the byte
// before `offset`: a line begins at `offset`.
std::string lines_up_to(std::size_t offset) {
  std::string text;
  while (text.size() + 100 < offset) text += std::string(99, 'p') + "\n";
  text += std::string(offset - text.size() - 1, 'q') + "\n";
  return text;
}

struct Text {
  std::string name;
  std::string text;
  int skip = 0;  // lines read with next() first
};

std::vector<Text> count_texts() {
  std::vector<Text> texts = {
      {"empty file", ""},
      {"one line without its line feed", "alone"},
      {"one empty line", "\n"},
      {"nothing after the lines read", "one\ntwo\n", 2},
      {"a last line without its line feed after the lines read", "one\ntwo", 1},
      {"a few lines", "a\n\nbb\nccc\n", 1},
      {"lines over three blocks", random_lines(3 * block - 1000, 1), 11},
      {"lines over three blocks, the last without its line feed", random_lines(3 * block - 1000, 2, 200, false), 11},
      {"a line begins at the first block's end", lines_up_to(block) + random_lines(block / 2, 3)},
      {"a line begins at the second block's end", lines_up_to(2 * block) + random_lines(1000, 4), 3},
      {"a line feed ends the first block, nothing after it", lines_up_to(block)},
      {"a block and a byte", lines_up_to(block) + "z"},
      {"a line feed in every byte", std::string(block + block / 2, '\n'), 5},
      {"a line feed every eight bytes", every(8, block + 4096), 2},
      {"a line feed every sixteen bytes", every(16, 100000)},
      {"no line feed for two blocks", std::string(2 * block + 5, 'y') + "\nend\n"},
  };
  // Starts at every offset within sixteen bytes: empty lines read first.
  for (int skip = 0; skip <= 17; ++skip) {
    texts.push_back({"after " + std::to_string(skip) + " empty lines",
                     std::string(static_cast<std::size_t>(skip), '\n') + every(16, 20000) + every(7, 333) + "tail",
                     skip});
  }
  return texts;
}

// Marks to try in `lines` after `skip` lines: the first and the last left,
// lines around each block edge, and lines that are not there.
std::vector<long long> marks(const Lines &lines, std::size_t size, int skip) {
  std::vector<long long> out = {skip + 1LL,        skip + 2LL,        lines.count(),
                                lines.count() - 1, lines.count() + 1, lines.count() + 7};
  if (skip > 0) out.push_back(skip);
  for (std::size_t edge = block; edge < size; edge += block) {
    const long long at = lines.line_at(edge);
    for (long long mark = at - 2; mark <= at + 2; ++mark) out.push_back(mark);
  }
  return out;
}

TEST(LineReaderCount, CountsTheLinesLeftAndFindsTheMark) {
  for (const Text &t : count_texts()) {
    SCOPED_TRACE(t.name);
    const Lines lines(t.text);
    for (const long long mark : marks(lines, t.text.size(), t.skip)) {
      SCOPED_TRACE("mark " + std::to_string(mark));
      TextFile file(t.text);
      LineReader reader(file.get());
      for (int k = 1; k <= t.skip; ++k) {
        std::string_view line;
        ASSERT_TRUE(reader.next(line));
        ASSERT_EQ(line, lines.line(k));
      }
      constexpr std::uint64_t unset = 0xDEADBEEF;
      std::uint64_t offset = unset;
      EXPECT_EQ(reader.count_to_end(mark, offset), lines.count() - t.skip);
      EXPECT_EQ(reader.line_number(), lines.count());
      EXPECT_EQ(reader.error(), 0);
      if (mark > t.skip && mark <= lines.count()) {
        ASSERT_EQ(offset, lines.start(mark));
        // Where the loader goes back to: line `mark` begins there.
        ASSERT_TRUE(reader.seek(offset, mark));
        std::string_view line;
        ASSERT_TRUE(reader.next(line));
        EXPECT_EQ(line, lines.line(mark));
        EXPECT_EQ(reader.line_number(), mark);
      } else if (mark == lines.count() + 1) {
        // Just past the last line: its end, or nothing.
        EXPECT_TRUE(offset == unset || offset == t.text.size()) << offset;
      } else {
        EXPECT_EQ(offset, unset);
      }
    }
  }
}

volatile char sink;

// Reads `text` from line `first` on (reached through count_to_end and seek,
// as the loader reaches its nodes) with whole_lines for 1 to 3 lines at a
// time, consuming them or, now and then, reading them again with
// next_lines as the loader does for a record the quick way declines.
void expect_whole_lines(const std::string &text, unsigned seed, long long first = 1) {
  const Lines lines(text);
  TextFile file(text);
  LineReader reader(file.get());
  if (first > 1) {
    std::uint64_t offset = 0;
    ASSERT_EQ(reader.count_to_end(first, offset), lines.count());
    ASSERT_TRUE(reader.seek(offset, first));
  }
  std::mt19937 random(seed);
  long long done = first - 1;  // lines consumed
  for (;;) {
    const int count = 1 + static_cast<int>(random() % 3);
    const long long left = lines.count() - done;
    std::string_view line;
    if (left == 0) {
      // (whole_lines here: see NothingAfterALastLineWithoutItsLineFeed.)
      EXPECT_FALSE(reader.next(line));
      return;
    }
    const char *p = reader.whole_lines(count);
    if (count > left) {
      ASSERT_EQ(p, nullptr) << "only " << left << " lines left, " << count << " given";
      // Nothing was consumed.
      ASSERT_TRUE(reader.next(line));
      ASSERT_EQ(line, lines.line(done + 1));
      ++done;
      continue;
    }
    ASSERT_NE(p, nullptr) << left << " lines left, " << count << " not given";
    const char *q = p;
    for (int k = 1; k <= count; ++k) {
      const std::string_view want = lines.line(done + k);
      ASSERT_EQ(std::string_view(q, want.size()), want) << "line " << done + k;
      ASSERT_EQ(q[want.size()], '\n') << "line " << done + k;
      q += want.size() + 1;
    }
    // The padding after the lines may be read (the sanitizers tell when not).
    char padding[LineReader::padding];
    std::memcpy(padding, q, sizeof padding);
    sink = padding[sizeof padding - 1];
    // Lines the block holds beyond those are whole there too.
    const char *ahead = q;
    for (long long number = done + count + 1; number <= lines.count() && number <= done + count + 16; ++number) {
      if (!reader.holds_whole_lines(ahead, 1)) break;
      const std::string_view want = lines.line(number);
      ASSERT_EQ(std::string_view(ahead, want.size()), want) << "line " << number << " read ahead";
      ASSERT_EQ(ahead[want.size()], '\n') << "line " << number << " read ahead";
      ahead += want.size() + 1;
    }
    if (random() % 8 == 0) {
      std::string_view again[3];
      ASSERT_EQ(reader.next_lines(again, count), count);
      for (int k = 0; k < count; ++k) ASSERT_EQ(again[k], lines.line(done + 1 + k));
    } else {
      reader.consume(q, count);
    }
    done += count;
    ASSERT_EQ(reader.line_number(), done);
    ASSERT_EQ(reader.next_offset(), done < lines.count() ? lines.start(done + 1) : text.size());
  }
}

TEST(LineReaderWholeLines, LinesAcrossTheBlocksEdges) {
  const std::string text = random_lines(2 * block + block / 2, 5);
  expect_whole_lines(text, 1);
  expect_whole_lines(random_lines(2 * block + block / 2, 6, 300, false), 2);
  // From a line in the second block, as the nodes are read.
  expect_whole_lines(text, 3, Lines(text).line_at(block + 17));
}

TEST(LineReaderWholeLines, FilesOfABlockAndAroundIt) {
  for (const std::size_t size : {block - 1, block, block + 1}) {
    for (const bool last_feed : {true, false}) {
      SCOPED_TRACE(std::to_string(size) + (last_feed ? " with" : " without") + " a last line feed");
      std::string text = lines_up_to(size - 40) + std::string(39, 'r') + "\n";
      ASSERT_EQ(text.size(), size);
      if (!last_feed) text.back() = 's';
      expect_whole_lines(text, 7);
    }
  }
  // One line of a whole block, without a line feed: the buffer grows.
  expect_whole_lines(std::string(block, 't'), 8);
}

TEST(LineReaderWholeLines, ALineLongerThanABlockGrowsTheBuffer) {
  const std::string text = random_lines(block / 3, 9) + std::string(2 * block + block / 2, 'L') + "\n" +
                           random_lines(block, 10) + std::string(block + 3, 'M');
  expect_whole_lines(text, 11);
  expect_whole_lines(text, 12, Lines(text).line_at(block / 3 + 5));
}

TEST(LineReaderWholeLines, SmallFilesAndALastLineWithoutItsLineFeed) {
  for (const std::string &text : {std::string(), std::string("\n"), std::string("a"), std::string("a\nb"),
                                  std::string("a\n\n\n"), std::string("\n\nlast")}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    for (unsigned seed = 0; seed < 6; ++seed) expect_whole_lines(text, seed);
  }
  // The one line feed a last line lacks is given with it, and consuming it
  // reaches the end of the file.
  TextFile file("x y\nlast z");
  LineReader reader(file.get());
  const char *p = reader.whole_lines(2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string_view(p, 11), "x y\nlast z\n");
  EXPECT_EQ(reader.whole_lines(3), nullptr);
  reader.consume(p + 11, 2);
  EXPECT_EQ(reader.next_offset(), 10u);
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.line_number(), 2);
}

TEST(LineReaderWholeLines, NothingAfterTheLastLineWithOrWithoutItsLineFeed) {
  // Once the last line is consumed, no line is left for whole_lines.
  struct Case {
    const char *text;
    int lines;
    std::string_view given;  // the lines whole_lines gives, a lacking line feed added
  };
  for (const Case &c : {Case{"a\nb\n", 2, "a\nb\n"}, Case{"a", 1, "a\n"}}) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    TextFile file(c.text);
    LineReader reader(file.get());
    const char *p = reader.whole_lines(c.lines);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(std::string_view(p, c.given.size()), c.given);
    reader.consume(p + c.given.size(), c.lines);
    EXPECT_EQ(reader.whole_lines(1), nullptr);
    EXPECT_EQ(reader.line_number(), c.lines);
  }
}

TEST(LineReaderWholeLines, CountsOutOfRangeGiveNothingAndConsumeNothing) {
  TextFile file("a\nb\nc\nd\ne\n");
  LineReader reader(file.get());
  EXPECT_EQ(reader.whole_lines(0), nullptr);
  EXPECT_EQ(reader.whole_lines(4), nullptr);
  EXPECT_EQ(reader.whole_lines(-1), nullptr);
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "a");
  EXPECT_EQ(reader.line_number(), 1);
}

}  // namespace
