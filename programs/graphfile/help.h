// The program's commands and options, with the texts of --help: one table
// that main() runs from, and that the manual page and the shell completion
// are made from at build time, so the three never disagree.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_HELP_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_HELP_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace gfcli {

struct Option {
  std::string_view name;                  // the long name, without "--"
  char short_name;                        // 0 when it has none
  const char *value;                      // the value's name in the help (marked N_), or nullptr for a flag
  std::vector<std::string_view> choices;  // the values it takes, when they are few
  bool repeated = false;                  // may be given several times, each value kept
};

struct Command {
  std::string_view name;
  const char *synopsis;  // marked with N_, translated when shown
  const char *summary;
  const char *details;
  std::vector<Option> options;
  int (*run)(const Arguments &);
};

// The program's own texts around the commands (marked N_): what it is, the
// note after the commands, and what each exit status means.
struct ExitStatus {
  int status;
  const char *meaning;
};
const char *program_description();
const char *program_note();
const std::vector<ExitStatus> &exit_statuses();

// What each exchange format keeps and loses, and the palette, as the help
// of the commands that take them shows them.
void print_exchange_formats(std::ostream &out);
void print_palette(std::ostream &out);

// Every command, in the order the help lists them.
const std::vector<Command> &commands();

// The command named `name`, or nullptr.
const Command *find_command(std::string_view name);

// `text` with every line longer than `width` characters broken at blanks,
// the rest of it indented two more than the line.
std::string wrapped(std::string_view text, std::size_t width = 80);

// The texts of "graphfile --help" and "graphfile COMMAND --help", fitted
// to 80 columns.
void print_overview(std::ostream &out);
void print_help(std::ostream &out, const Command &command);

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_HELP_H
