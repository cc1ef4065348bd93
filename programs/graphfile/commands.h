// The subcommands of the command-line program.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_COMMANDS_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_COMMANDS_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace gfcli {

// A subcommand's command line, its options taken apart.
struct Arguments {
  std::map<std::string, std::string> values;              // --name VALUE
  std::set<std::string> flags;                            // --name
  std::map<std::string, std::vector<std::string>> lists;  // --name VALUE of an option that may be repeated
  std::vector<std::string> operands;
};

int run_info(const Arguments &args);
int run_check(const Arguments &args);
int run_convert(const Arguments &args);
int run_generate(const Arguments &args);
int run_export(const Arguments &args);
int run_import(const Arguments &args);
int run_draw(const Arguments &args);

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_COMMANDS_H
