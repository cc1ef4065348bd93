// graphfile_make_docs VERSION MAN_PAGE COMPLETION: writes the manual page
// graphfile(1) and the bash completion of the program from its own table
// of commands and options (help.h), run at build time.  The manual holds
// the very texts of --help, in the sections a manual page has.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "help.h"

namespace {

// `text` as roff: backslashes and minus signs escaped, and a line that
// would start with a request made plain.
std::string roff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    // The roff mark \& has no width, so ".graph" at the start of a line becomes "\&.graph" and
    // prints unchanged. A call also counts its first character as a line start, even if the caller
    // appends the result in mid-line, where the mark does not show.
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

// Takes off leading spaces only; tabs and trailing spaces stay.
std::string_view trimmed(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  return text;
}

// A command's details as filled roff: a line that begins with an option
// ("-l, --labels WHICH: ...", "--to dot: ...") and the lines indented under
// it become a tagged paragraph, every other line runs on in a paragraph.
std::string filled(std::string_view details) {
  std::string out;
  // sentence_ended starts true so that an option on the very first line counts as one.
  bool in_item = false, sentence_ended = true;
  while (!details.empty()) {
    const std::size_t end = details.find('\n');
    std::string_view line = details.substr(0, end);
    // Without a newline the rest becomes empty, which ends the loop after this last line.
    details = end == std::string_view::npos ? std::string_view() : details.substr(end + 1);
    const std::size_t colon = line.find(": ");
    // An option begins a line after a sentence or another option's text,
    // not in the middle of a sentence that the line goes on with.
    if (line.starts_with('-') && colon != std::string_view::npos && (sentence_ended || in_item)) {
      // The first ": " divides the line: "--to dot: writes DOT" gives the bold tag "--to dot" and
      // the text "writes DOT" under it.
      out += ".TP\n.B " + roff(line.substr(0, colon)) + "\n" + roff(line.substr(colon + 2)) + "\n";
      in_item = true;
    } else if (in_item && line.starts_with("  ")) {
      // The indent has to go, because roff breaks the line at leading spaces instead of filling
      // the paragraph.
      out += roff(trimmed(line)) + "\n";
    } else {
      // .PP takes the margin back from the tagged paragraph; between ordinary lines it would split
      // running text.
      if (in_item) out += ".PP\n";
      in_item = false;
      out += roff(trimmed(line)) + "\n";
    }
    // ".)" accepts a sentence that closes inside parentheses; a bare ")" does not count as an end.
    sentence_ended = line.ends_with('.') || line.ends_with(':') || line.ends_with(".)");
  }
  return out;
}

// The lines of `text` kept as they are (tables).
std::string unfilled(const std::string &text) {
  // `text` has to end with a newline, otherwise .fi would land at the end of its last line and not
  // be read as a request.
  return ".PP\n.nf\n" + roff(text) + ".fi\n";
}

// Builds the page in one string, section by section. Each piece ends its own line, since a request
// is recognised only at the start of one. Texts from the tables mostly go through roff(), while
// the literals here are roff already.
std::string man_page(const std::string &version) {
  using gfcli::Command;
  // The empty argument is the date, so the page does not change with the day it is built.
  std::string out = ".TH GRAPHFILE 1 \"\" \"graphfile " + version + "\" \"User Commands\"\n";
  out += ".SH NAME\ngraphfile \\- look at, check, convert and draw .graph files\n";
  out += ".SH SYNOPSIS\n";
  for (const Command &command : gfcli::commands()) {
    std::string synopsis = command.synopsis;
    // Line breaks become spaces before the runs of spaces are shrunk, so a break followed by an
    // indent also ends as a single space.
    for (std::size_t at = synopsis.find("\n"); at != std::string::npos; at = synopsis.find("\n", at + 1)) {
      synopsis.replace(at, 1, " ");
    }
    std::size_t spaces = synopsis.find("  ");
    while (spaces != std::string::npos) {
      // Removes one space of a pair and searches again, so a run of any length comes down to one:
      // four spaces take three rounds.
      synopsis.erase(spaces, 1);
      spaces = synopsis.find("  ");
    }
    out += "\\fBgraphfile\\fR " + roff(synopsis) + "\n.br\n";
  }
  out += "\\fBgraphfile help\\fR [\\fICOMMAND\\fR]\n";
  out += ".SH DESCRIPTION\n" + roff(gfcli::program_description()) + "\n.PP\n" + roff(gfcli::program_note()) + "\n";
  out += ".SH COMMANDS\n";
  for (const Command &command : gfcli::commands()) {
    out += ".SS " + std::string(command.name) + " \\- " + roff(command.summary) + "\n" + filled(command.details);
  }
  std::ostringstream formats, palette;
  gfcli::print_exchange_formats(formats);
  gfcli::print_palette(palette);
  // The substr drops the first line of the formats. Its offset is measured in the unwrapped text
  // but applied to the wrapped one, so it fits only while wrapping leaves that first line
  // unchanged. With no newline at all, npos + 1 is 0 and the whole text stays.
  out += ".SS Exchange formats\nWhat convert, import and export read and write besides GraphML and DOT.\n" +
         unfilled(gfcli::wrapped(formats.str(), 72).substr(formats.str().find('\n') + 1));
  out += ".SS Colours\n" + unfilled(palette.str());
  out += ".SH OPTIONS\nEvery option with the commands that take it; the commands above say what each does.\n";
  std::vector<std::string> seen;
  for (const Command &command : gfcli::commands()) {
    for (const gfcli::Option &option : command.options) {
      std::string tag;
      if (option.short_name != 0) tag += "\\fB\\-" + std::string(1, option.short_name) + "\\fR, ";
      tag += "\\fB\\-\\-" + roff(option.name) + "\\fR";
      if (option.value != nullptr) tag += " \\fI" + roff(option.value) + "\\fR";
      // The whole tag is the key, not the name: the same long option with another short letter or
      // value word gets an entry of its own.
      if (std::find(seen.begin(), seen.end(), tag) != seen.end()) continue;
      seen.push_back(tag);
      std::string takers, choices;
      for (const Command &other : gfcli::commands()) {
        for (const gfcli::Option &same : other.options) {
          // Commands are matched by the long name alone, whatever short letter or value word they
          // use with it.
          if (same.name == option.name) takers += (takers.empty() ? "" : ", ") + std::string(other.name);
        }
      }
      // The choices come from the first command that has this tag; later ones with the same tag
      // were skipped above.
      for (const std::string_view choice : option.choices) {
        choices += (choices.empty() ? "" : ", ") + roff(choice);
      }
      out += ".TP\n" + tag + "\nTaken by " + takers + (choices.empty() ? "" : "; one of " + choices) + ".\n";
    }
  }
  out += ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nEvery command: its help.\n";
  out += ".SH EXIT STATUS\n";
  for (const gfcli::ExitStatus &e : gfcli::exit_statuses()) {
    out += ".TP\n.B " + std::to_string(e.status) + "\n" + roff(e.meaning) + ".\n";
  }
  // This text and the sections after it must not go through roff(), which would turn "\-" into
  // "\e\-" and make the requests plain text.
  out +=
      ".SH ENVIRONMENT\n"
      ".TP\n.B TMPDIR\nWhere the private copies of standard input and output are made (default /tmp).\n"
      ".TP\n.BR LANGUAGE \", \" LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
      "The language of the messages, where a translation is installed.\n"
      ".TP\n.B GVBINDIR\nWhere Graphviz finds its plugins, for draw and for reading DOT.\n";
  out +=
      ".SH FILES\nA file \"\\-\" is the standard input or output.  The library reads and writes only files "
      "by name: the program copies a .graph file on standard input to a private temporary file first, and "
      "saves one that goes to standard output to one, then copies it out.  The exports and pictures are "
      "written as they are made; each replaces its file only once it has been written whole.\n";
  out +=
      ".SH EXAMPLES\n"
      ".TP\n.B graphfile info \\-j city.graph\nThe facts of a graph as one line of JSON.\n"
      ".TP\n.B graphfile check *.graph\nExit status 0 only when every file is valid.\n"
      ".TP\n.B graphfile export city.graph city.gexf\nA file for Gephi, with every attribute.\n"
      ".TP\n.B graphfile import \\-\\-rename network.graphml city.graph\n"
      "A GraphML file of NetworkX or igraph as a .graph file, names that one cannot hold changed.\n"
      ".TP\n.B graphfile export \\-t gml city.graph \\- | graphfile import \\- copy.graph\n"
      "Standard input is read in the format its first bytes show.\n"
      ".TP\n.B graphfile draw \\-\\-labels none city.graph city.png\nA picture of the whole graph.\n";
  out += ".SH SEE ALSO\n.BR dot (1),\n.BR neato (1)\n";
  return out;
}

// Joins a fixed bash function with branches generated from the table. The script's tests run from
// the most specific to the least: the command's name, the word after help, the value of the option
// just typed, an option, and last a file name.
std::string completion() {
  std::string names;
  // The space after each name lets "help" be joined straight on in the word list below.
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
      // An option without a value gets no branch, so the word after it is completed as if the
      // option were not there.
      if (option.value == nullptr) continue;
      const std::string c(command.name);
      // The pattern matches "$command $prev"; for a command draw with -l, --labels it reads "draw
      // --labels"|"draw -l").
      out += "    \"" + c + " --" + std::string(option.name) + "\"";
      if (option.short_name != 0) out += "|\"" + c + " -" + std::string(1, option.short_name) + "\"";
      out += ")";
      if (!option.choices.empty()) {
        std::string choices;
        for (const std::string_view choice : option.choices) choices += std::string(choice) + " ";
        out += " COMPREPLY=($(compgen -W \"" + choices + "\" -- \"$cur\"));";
      }
      // Without choices the branch only returns, leaving COMPREPLY empty, so neither options nor
      // the file names of the last step are offered as the value.
      out += " return ;;\n";
    }
  }
  out +=
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    case $command in\n";
  for (const gfcli::Command &command : gfcli::commands()) {
    // --help is put in by hand, as it is in the manual's list of options.
    std::string options = "--help";
    for (const gfcli::Option &option : command.options) {
      options += " --" + std::string(option.name);
      if (option.short_name != 0) options += " -" + std::string(1, option.short_name);
    }
    out += "      " + std::string(command.name) + ") COMPREPLY=($(compgen -W \"" + options + "\" -- \"$cur\")) ;;\n";
  }
  // Reached when no test above has returned. "-o filenames" tells bash that the results are file
  // names, so it quotes them and adds a slash to directories.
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
  // Closing before the test matters: buffered text may reach the file only here, and a failed
  // flush then shows in the stream's state. A failed open ends in the same message.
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
  // The completion is not attempted when the manual page fails. Either failure gives 1, apart from
  // the 2 for wrong usage.
  return write(argv[2], man_page(argv[1])) && write(argv[3], completion()) ? 0 : 1;
}
