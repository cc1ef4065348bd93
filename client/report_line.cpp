// The line of a file that one of the library's name reports is about, found
// after the load failed: the reports hold the names, the file their place.
#if defined(_WIN32)
// On Windows gettext is the host's, from its gettext DLL, as the library's.
extern "C" char *gettext(const char *msgid);
#else
#include <libintl.h>
#endif

#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/client.h"
#include "format/texts.h"
#include "messages/messages.h"
#include "read/fields.h"

namespace gfclient {
namespace {

// The fields of a line, split where the library's reader splits them.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && graphfile::is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !graphfile::is_blank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A file read a line at a time, counting its lines from 1.
class Lines {
 public:
  explicit Lines(const std::string &file) : in_(file, std::ios::binary) {}
  bool next() {
    if (!std::getline(in_, line_)) return false;
    ++number_;
    return true;
  }
  // Reads on up to line `number`; false when the file ends first.
  bool to(long long number) {
    while (number_ < number) {
      if (!next()) return false;
    }
    return number_ == number;
  }
  const std::string &line() const { return line_; }
  long long number() const { return number_; }

 private:
  std::ifstream in_;
  std::string line_;
  long long number_ = 0;
};

// The count that stands first on `line` of the header, read as the reader
// read it (the load got past the header, so it is a count).
std::optional<long long> count_on(Lines &lines, long long line) {
  if (!lines.to(line)) return std::nullopt;
  const std::vector<std::string_view> fields = fields_of(lines.line());
  if (fields.empty()) return std::nullopt;
  long long count = 0;
  const auto [end, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), count);
  if (error != std::errc() || count < 0) return std::nullopt;
  return count;
}

constexpr long long arc_count_line = 4;
constexpr long long node_count_line = 6;

// The arguments of `text` when it is `format` filled in: every %s (or %N$s)
// stands for a name, a run of non-blank bytes; %% for a percent sign.
class Filled {
 public:
  explicit Filled(std::string_view format) {
    std::string literal;
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%' || i + 1 == format.size()) {
        literal += format[i];
        continue;
      }
      if (format[i + 1] == '%') {
        literal += '%';
        ++i;
        continue;
      }
      std::size_t j = i + 1;
      std::size_t position = next_;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
      if (j < format.size() && format[j] == '$' && j > i + 1) {
        std::from_chars(format.data() + i + 1, format.data() + j, position);
        position -= 1;
        ++j;
      }
      if (j == format.size() || format[j] != 's') {
        valid_ = false;
        return;
      }
      pieces_.push_back({literal, position});
      literal.clear();
      next_ = position + 1;
      i = j;
    }
    pieces_.push_back({literal, no_argument});
  }

  // The names, by argument position, or nothing when `text` is not it.
  std::optional<std::vector<std::string>> match(std::string_view text, std::size_t arguments) const {
    if (!valid_) return std::nullopt;
    std::vector<std::string> names(arguments);
    if (!match_from(0, text, names)) return std::nullopt;
    for (const std::string &name : names) {
      if (name.empty()) return std::nullopt;
    }
    return names;
  }

 private:
  static constexpr std::size_t no_argument = static_cast<std::size_t>(-1);
  struct Piece {
    std::string literal;   // the text before the argument
    std::size_t argument;  // its position, or no_argument after the last
  };

  bool match_from(std::size_t piece, std::string_view text, std::vector<std::string> &names) const {
    const Piece &p = pieces_[piece];
    if (!text.starts_with(p.literal)) return false;
    text.remove_prefix(p.literal.size());
    if (p.argument == no_argument) return text.empty();
    if (p.argument >= names.size()) return false;
    // The shortest name first: a name holds no blank, and what follows it
    // in the format decides where it ends.
    for (std::size_t length = 1; length <= text.size() && !graphfile::is_blank(text[length - 1]); ++length) {
      names[p.argument] = std::string(text.substr(0, length));
      if (match_from(piece + 1, text.substr(length), names)) return true;
    }
    names[p.argument].clear();
    return false;
  }

  std::vector<Piece> pieces_;
  std::size_t next_ = 0;
  bool valid_ = true;
};

// The names of `report` when it is the library's `message`, in English or as
// the process's message catalogue gives it: the same gettext call the
// library made for it.
std::optional<std::vector<std::string>> names_in(std::string_view report, const char *message, std::size_t arguments) {
  while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) report.remove_suffix(1);
  for (const char *format : {static_cast<const char *>(::gettext(message)), message}) {
    if (auto names = Filled(format).match(report, arguments)) return names;
  }
  return std::nullopt;
}

}  // namespace

std::optional<long long> duplicate_node_line(const std::string &file, std::string_view node) {
  Lines lines(file);
  const std::optional<long long> arcs = count_on(lines, arc_count_line);
  const std::optional<long long> nodes = count_on(lines, node_count_line);
  if (!arcs || !nodes) return std::nullopt;
  bool seen = false;
  for (long long j = 0; j < *nodes; ++j) {
    if (!lines.to(graphfile::format::node_line(*arcs, j))) return std::nullopt;
    const std::vector<std::string_view> fields = fields_of(lines.line());
    if (fields.empty() || fields[0] != node) continue;
    if (seen) return lines.number();
    seen = true;
  }
  return std::nullopt;
}

std::optional<long long> missing_node_line(const std::string &file, std::string_view arc, std::string_view node) {
  Lines lines(file);
  const std::optional<long long> arcs = count_on(lines, arc_count_line);
  if (!arcs) return std::nullopt;
  for (long long i = 0; i < *arcs; ++i) {
    if (!lines.to(graphfile::format::arc_line(i))) return std::nullopt;
    const std::vector<std::string_view> fields = fields_of(lines.line());
    if (fields.size() >= 3 && fields[0] == arc && (fields[1] == node || fields[2] == node)) return lines.number();
  }
  return std::nullopt;
}

std::optional<long long> report_line(const std::string &file, std::string_view report) {
  if (const auto names = names_in(report, graphfile::msg::duplicate_node, 1)) {
    return duplicate_node_line(file, (*names)[0]);
  }
  if (const auto names = names_in(report, graphfile::msg::node_not_found, 2)) {
    return missing_node_line(file, (*names)[1], (*names)[0]);
  }
  return std::nullopt;
}

}  // namespace gfclient
