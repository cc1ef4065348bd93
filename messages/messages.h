// Every message the library reports.  Each passes through gettext before it
// is used; N_ marks them for the message catalogue's extraction.
#ifndef GRAPHFILE_MESSAGES_H
#define GRAPHFILE_MESSAGES_H

#define N_(text) text

namespace graphfile::msg {

inline constexpr const char *out_of_memory = N_("Running out of memory");
inline constexpr const char *cwd_failed = N_("Could not get current working directory: %s\n");
inline constexpr const char *open_failed = N_("Unable to open file \"%s/%s.graph\"");
inline constexpr const char *write_open_failed = N_("Unable to write file in directory %s, check access");
inline constexpr const char *duplicate_node = N_("Bad graph file. Node \"%s\" is duplicated");
// An arc of a file names a node the file does not have: the node's name as
// the arc's line writes it, and the arc's name.  Neither name report holds
// the line: a host's catalogue knows them by these texts, and the host, which
// knows the file, finds the line itself (gfclient::report_line).
inline constexpr const char *node_not_found = N_("Bad graph file. Node \"%s\" referenced by arc \"%s\" not found");

// The writer refuses a graph that it could not read back.
inline constexpr const char *negative_path_length = N_("Unable to save graph. The path length %d is negative");
inline constexpr const char *negative_name_length = N_("Unable to save graph. The graph name length %d is negative");
inline constexpr const char *negative_node_count = N_("Unable to save graph. The number of nodes %d is negative");
inline constexpr const char *negative_arc_count = N_("Unable to save graph. The number of arcs %d is negative");
inline constexpr const char *missing_array = N_("Unable to save graph. The array %s is missing");
inline constexpr const char *node_without_name = N_("Unable to save graph. Node %d has no name");
inline constexpr const char *node_name_blank = N_("Unable to save graph. Node \"%s\" has white space in its name");
inline constexpr const char *arc_without_name = N_("Unable to save graph. Arc %d has no name");
inline constexpr const char *arc_name_blank = N_("Unable to save graph. Arc \"%s\" has white space in its name");
inline constexpr const char *tail_out_of_range =
    N_("Unable to save graph. Arc \"%s\" has tail node %d, not between 1 and %d");
inline constexpr const char *head_out_of_range =
    N_("Unable to save graph. Arc \"%s\" has head node %d, not between 1 and %d");
// A file named after the graph must be a file of the directory: the path
// must say where, and the name must be one file name.
inline constexpr const char *empty_path = N_("Unable to save graph. The path is empty");
inline constexpr const char *graph_name_empty = N_("Unable to save graph. The graph name is empty");
inline constexpr const char *graph_name_separator =
    N_("Unable to save graph. The graph name \"%s\" holds a path separator");
inline constexpr const char *graph_name_directory = N_("Unable to save graph. The graph name \"%s\" names a directory");
inline constexpr const char *write_failed = N_("Unable to write file \"%s\": %s");
// Windows: another process holds the file open and does not let it be
// replaced; it is left as it was.
inline constexpr const char *target_in_use = N_("Unable to write file \"%s\": another program has it open");
// A save does not follow a link that the kernel would not follow for the
// process either: the file asked for, then the link refused.
inline constexpr const char *link_not_followed =
    N_("Unable to write file \"%s\": the symbolic link \"%s\" is in a sticky world-writable directory and is owned "
       "by neither this user nor the directory's owner");

inline constexpr const char *negative_load_path_length = N_("Unable to load graph. The path length %d is negative");
inline constexpr const char *file_changed =
    N_("Unable to load graph. The file \"%s/%s.graph\" changed while it was read");

// A file that is not what its counts say.  Each names the line, from 1.
inline constexpr const char *file_too_short =
    N_("Bad graph file. Line %lld: the file ends, but its counts need %lld lines");
inline constexpr const char *file_too_small =
    N_("Bad graph file. Line %lld: the file ends, but its counts need at least %lld bytes");
inline constexpr const char *nul_byte = N_("Bad graph file. Line %lld: the line holds a NUL byte");
inline constexpr const char *type_missing = N_("Bad graph file. Line %lld: the graph type is missing");
inline constexpr const char *arc_count_missing = N_("Bad graph file. Line %lld: the number of arcs is missing");
inline constexpr const char *node_count_missing = N_("Bad graph file. Line %lld: the number of nodes is missing");
inline constexpr const char *arc_count_negative = N_("Bad graph file. Line %lld: the number of arcs %d is negative");
inline constexpr const char *node_count_negative = N_("Bad graph file. Line %lld: the number of nodes %d is negative");
inline constexpr const char *node_name_missing = N_("Bad graph file. Line %lld: the node name is missing");
inline constexpr const char *arc_name_missing = N_("Bad graph file. Line %lld: the arc name is missing");
inline constexpr const char *tail_name_missing = N_("Bad graph file. Line %lld: the tail node name is missing");
inline constexpr const char *head_name_missing = N_("Bad graph file. Line %lld: the head node name is missing");
inline constexpr const char *real_missing = N_("Bad graph file. Line %lld: the value of %s is missing or not a number");
// A field that is there but not wholly a number of its kind ("2x", "2+4",
// "0.5zzz", or a word where an optional integer stands): its column and
// the field.
inline constexpr const char *not_integer = N_("Bad graph file. Line %lld: the value of %s, \"%s\", is not an integer");
inline constexpr const char *not_real = N_("Bad graph file. Line %lld: the value of %s, \"%s\", is not a number");
inline constexpr const char *integer_too_large =
    N_("Bad graph file. Line %lld: the integer \"%s\" does not fit in 32 bits");
inline constexpr const char *real_too_large =
    N_("Bad graph file. Line %lld: the real \"%s\" is too large for a double");

}  // namespace graphfile::msg

#endif  // GRAPHFILE_MESSAGES_H
