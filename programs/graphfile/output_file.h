// The program's own outputs (DOT, GraphML, pictures) written as the library
// writes ".graph" files, by the same class: whole or not at all, private
// while written, without breaking links or changing modes, following links
// only where the kernel would, and the directory flushed after the rename.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_OUTPUT_FILE_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_OUTPUT_FILE_H

#include <string>

#include "runtime/replacement_file.h"

namespace gfcli {

using OutputFile = graphfile::rt::ReplacementFile;

// True when `path` (followed through links) names something that exists
// and is neither a regular file nor a directory: a terminal, a pipe,
// /dev/stdout, /dev/null.  Such a file is written to as a stream.
bool is_stream(const std::string &path);

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_OUTPUT_FILE_H
