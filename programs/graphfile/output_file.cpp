/*
 * Tells from the file type whether a path is a stream; a failed stat counts as no.
 */
#include "output_file.h"

#include <sys/stat.h>

namespace gfcli {

bool is_stream(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace gfcli
