// graphfile: look at, check and convert ".graph" files from the command line.
//
// The program is a host of the library like any other: it reads and writes
// graph files only through saveg_ and loadg_, with the minimal host linked,
// and reports what the library reports.

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "formats/text.h"
#include "graphfile.h"
#include "help.h"
#include "minihost.h"

#ifndef GRAPHFILE_LOCALE_DIR
#define GRAPHFILE_LOCALE_DIR "/usr/share/locale"
#endif

namespace gfcli {
namespace {

[[noreturn]] void usage_error(const std::string &message, const Command *command) {
  throw UsageError(message + "\n" +
                   (command != nullptr ? format(_("Try 'graphfile %s --help'."), std::string(command->name).c_str())
                                       : std::string(_("Try 'graphfile --help'."))));
}

void take(const Command &command, const Option &option, std::optional<std::string_view> value, int &i, int argc,
          char **argv, Arguments &args) {
  const std::string key(option.name);
  if (option.repeated) {
    if (!value) {
      if (i + 1 >= argc) usage_error(format(_("--%s needs a value"), key.c_str()), &command);
      value = argv[++i];
    }
    args.lists[key].emplace_back(*value);
    return;
  }
  if (args.values.count(key) != 0 || args.flags.count(key) != 0) {
    usage_error(format(_("--%s is given twice"), key.c_str()), &command);
  }
  if (option.value == nullptr) {
    if (value) usage_error(format(_("--%s takes no value"), key.c_str()), &command);
    args.flags.insert(key);
    return;
  }
  if (!value) {
    if (i + 1 >= argc) usage_error(format(_("--%s needs a value"), key.c_str()), &command);
    value = argv[++i];
  }
  args.values[key] = std::string(*value);
}

// Takes a subcommand's options apart: --name VALUE, --name=VALUE, -x VALUE,
// -xVALUE, and flags, which may be bundled (-qu).  Returns false when
// --help was asked.
bool parse(const Command &command, int argc, char **argv, Arguments &args) {
  bool options_done = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      args.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") return false;
    if (arg.substr(0, 2) != "--") {
      for (std::size_t at = 1; at < arg.size(); ++at) {
        const auto option = std::find_if(command.options.begin(), command.options.end(),
                                         [&](const Option &o) { return o.short_name != 0 && o.short_name == arg[at]; });
        if (option == command.options.end()) {
          usage_error(format(_("unknown option \"%s\""), printable(std::string("-") + arg[at]).c_str()), &command);
        }
        if (option->value != nullptr) {
          take(command, *option, at + 1 < arg.size() ? std::optional(arg.substr(at + 1)) : std::nullopt, i, argc, argv,
               args);
          break;
        }
        take(command, *option, std::nullopt, i, argc, argv, args);
      }
      continue;
    }
    std::string_view name = arg.substr(2);
    std::optional<std::string_view> value;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const auto option =
        std::find_if(command.options.begin(), command.options.end(), [&](const Option &o) { return o.name == name; });
    if (option == command.options.end()) {
      usage_error(format(_("unknown option \"--%s\""), printable(name).c_str()), &command);
    }
    take(command, *option, value, i, argc, argv, args);
  }
  return true;
}

int run(int argc, char **argv) {
  if (argc < 2) {
    print_overview(std::cerr);
    return exit_usage;
  }
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    print_overview(std::cout);
    return exit_ok;
  }
  if (first == "--version") {
    std::cout << "graphfile " << GRAPHFILE_VERSION_MAJOR << '.' << GRAPHFILE_VERSION_MINOR << '.'
              << GRAPHFILE_VERSION_PATCH << '\n';
    return exit_ok;
  }
  if (first == "help") {
    if (argc == 2) {
      print_overview(std::cout);
      return exit_ok;
    }
    const std::string_view asked = argv[2];
    if (argc == 3 && (asked == "--help" || asked == "-h" || asked == "help")) {
      print_overview(std::cout);
      return exit_ok;
    }
    const Command *command = find_command(asked);
    if (command == nullptr || argc > 3) {
      usage_error(format(_("no command \"%s\""), printable(argv[2]).c_str()), nullptr);
    }
    print_help(std::cout, *command);
    return exit_ok;
  }
  const Command *command = find_command(first);
  if (command == nullptr) usage_error(format(_("no command \"%s\""), printable(first).c_str()), nullptr);
  Arguments args;
  if (!parse(*command, argc - 2, argv + 2, args)) {
    print_help(std::cout, *command);
    return exit_ok;
  }
  try {
    return command->run(args);
  } catch (const UsageError &error) {
    usage_error(error.what(), command);
  }
}

}  // namespace
}  // namespace gfcli

int main(int argc, char **argv) {
  // The minimal host's heap keeps a registry of every block for the tests;
  // the program needs none of it.  Small blocks (the names) come from its
  // arenas, or, under AddressSanitizer, every block from malloc, so that
  // the sanitizer sees each one.
#if defined(__SANITIZE_ADDRESS__)
  minihost::use_malloc_heap();
#else
  minihost::use_plain_heap();
#endif
  std::setlocale(LC_ALL, "");
  // Numbers are written and read in the C form, whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  bindtextdomain("graphfile", GRAPHFILE_LOCALE_DIR);
  textdomain("graphfile");
  try {
    const int status = gfcli::run(argc, argv);
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "graphfile: " << _("cannot write to standard output") << '\n';
      return gfcli::exit_failure;
    }
    return status;
  } catch (const gfcli::UsageError &error) {
    std::cerr << "graphfile: " << error.what() << '\n';
    return gfcli::exit_usage;
  } catch (const gfcli::Failure &error) {
    std::cerr << "graphfile: " << gfcli::printable(error.what()) << '\n';
    return gfcli::exit_failure;
  } catch (const std::bad_alloc &) {
    std::cerr << "graphfile: " << _("out of memory") << '\n';
    return gfcli::exit_failure;
  } catch (const std::exception &error) {
    std::cerr << "graphfile: " << gfcli::printable(error.what()) << '\n';
    return gfcli::exit_failure;
  }
}
