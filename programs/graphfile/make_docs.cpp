// graphfile_make_docs VERSION MAN_PAGE COMPLETION: writes the manual page
// graphfile(1) and the bash completion of the program from its own table
// of commands and options (help.h), run at build time.  The manual holds
// the very texts of --help.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "help.h"

namespace {

// `text` as roff in no-fill mode: backslashes and minus signs escaped, and
// a line that would start with a request made plain.
std::string roff(const std::string &text) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    // "\&" has no width, so a line ".x" becomes "\&.x" and prints as it was. In mid-line a dot or
    // quote is ordinary text and needs nothing.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    line_start = c == '\n';
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// Captures what the --help printers write and passes only that through roff(); the strings around
// it are roff already and would be spoilt by escaping. Each captured text has to end in a newline,
// or the ".fi" after it would join its last line and not be read as a request.
std::string man_page(const std::string &version) {
  std::ostringstream overview;
  gfcli::print_overview(overview);
  std::string out = ".TH GRAPHFILE 1 \"\" \"graphfile " + version + "\" \"User Commands\"\n";
  out += ".SH NAME\ngraphfile \\- look at, check, convert and draw .graph files\n";
  out += ".SH SYNOPSIS\n.B graphfile\n.I COMMAND\n[\\fIOPTION\\fR]... [\\fIARGUMENT\\fR]...\n";
  out += ".SH DESCRIPTION\nThe text of \\fBgraphfile \\-\\-help\\fR:\n.PP\n.nf\n" + roff(overview.str()) + ".fi\n";
  out += ".SH COMMANDS\nEach is the text of \\fBgraphfile\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR.\n";
  for (const gfcli::Command &command : gfcli::commands()) {
    std::ostringstream help;
    gfcli::print_help(help, command);
    out += ".SS " + std::string(command.name) + "\n.nf\n" + roff(help.str()) + ".fi\n";
  }
  out +=
      ".SH FILES\nA file \"\\-\" is the standard input or output.  The library reads and writes only files "
      "by name: the program copies standard input to a private temporary file first, and saves what goes to "
      "standard output to one, then copies it out.\n";
  out += ".SH SEE ALSO\n.BR dot (1),\n.BR neato (1)\n";
  return out;
}

// Builds the script in two passes over the table: first the values of options, chosen by the word
// before the cursor, then the option names of each command. Every name is followed by a space, so
// "help --help --version" can be appended directly.
std::string completion() {
  std::string names;
  for (const gfcli::Command &command : gfcli::commands()) names += std::string(command.name) + " ";
  std::string out =
      "# bash completion for graphfile, made from the program's table of commands and options.\n"
      "_graphfile() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command=${COMP_WORDS[1]}\n"
      "  COMPREPLY=()\n"
      "  if ((COMP_CWORD == 1)); then\n"
      "    COMPREPLY=($(compgen -W \"" +
      names +
      "help --help --version\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  if [[ $command == help ]]; then\n"
      "    ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W \"" +
      names +
      "\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  case \"$command $prev\" in\n";
  for (const gfcli::Command &command : gfcli::commands()) {
    for (const gfcli::Option &option : command.options) {
      // A flag takes no value, so the word after it is completed like any other and needs no case
      // here.
      if (option.value == nullptr) continue;
      const std::string c(command.name);
      // The label joins command and previous word, as in "cmd --name"|"cmd -n", because the same
      // option may mean something else in another command.
      out += "    \"" + c + " --" + std::string(option.name) + "\"";
      if (option.short_name != 0) out += "|\"" + c + " -" + std::string(1, option.short_name) + "\"";
      out += ")";
      // Without choices the case only returns: COMPREPLY stays empty, and bashdefault lets bash
      // try its own completions.
      if (!option.choices.empty()) {
        std::string choices;
        for (const std::string_view choice : option.choices) choices += std::string(choice) + " ";
        out += " COMPREPLY=($(compgen -W \"" + choices + "\" -- \"$cur\"));";
      }
      out += " return ;;\n";
    }
  }
  out +=
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    case $command in\n";
  for (const gfcli::Command &command : gfcli::commands()) {
    // --help is added by hand because the program's parse() handles it before it looks in the
    // table.
    std::string options = "--help";
    for (const gfcli::Option &option : command.options) {
      options += " --" + std::string(option.name);
      if (option.short_name != 0) options += " -" + std::string(1, option.short_name);
    }
    out += "      " + std::string(command.name) + ") COMPREPLY=($(compgen -W \"" + options + "\" -- \"$cur\")) ;;\n";
  }
  out +=
      "    esac\n"
      "    return\n"
      "  fi\n"
      "  COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "}\n"
      "complete -o filenames -o bashdefault -F _graphfile graphfile\n";
  return out;
}

bool write(const char *path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closing flushes the buffer, so it must come before the test: a full disk may show only here. A
  // failed open also leaves the stream in error.
  out.close();
  if (!out) std::cerr << "graphfile_make_docs: cannot write " << path << '\n';
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::cerr << "usage: graphfile_make_docs VERSION MAN_PAGE COMPLETION\n";
    return 2;
  }
  // The && stops at the first failure: without a manual page no completion is written, and the
  // build sees status 1.
  return write(argv[2], man_page(argv[1])) && write(argv[3], completion()) ? 0 : 1;
}
