// The table of bad files: files that are not what their counts say, each
// with the one report it must get, built from the worked example.  The
// bad-file tests load each as it is; the tests of loads on several threads
// place each bad record at the edges of the chunks the threads read.
#ifndef GRAPHFILE_TESTS_LOAD_BAD_FILES_H
#define GRAPHFILE_TESTS_LOAD_BAD_FILES_H

#include <string>
#include <vector>

namespace loadtest {

// How far a load got before the file failed it.
enum class Stage {
  header,  // nothing allocated: the 23 arrays keep the caller's values
  nodes,   // every array stored, no arc read
  arcs,    // every array stored, every node read
};

struct BadFile {
  const char *name;
  std::string text;
  std::string report;
  Stage stage;
};

std::vector<BadFile> bad_files();

}  // namespace loadtest

#endif  // GRAPHFILE_TESTS_LOAD_BAD_FILES_H
