// The contracts the fuzz targets check, shared with the regression test that
// replays every input they found, so both judge an input the same way.
//
// Each check takes the raw bytes of one input, drives the library through
// its exports with the minimal host, and returns what the input broke.
// Memory errors are left to the sanitizers of the build it runs in.
#ifndef GRAPHFILE_FUZZ_CHECKS_H
#define GRAPHFILE_FUZZ_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcheck {

// One line per broken contract; empty when the input kept them all.
using Findings = std::vector<std::string>;

// The bytes as a ".graph" file given to loadg_.  It must either load or make
// exactly one "Bad graph file." report; a loaded graph must be one the
// writer accepts (tails and heads in 1..node_count, names unique, non-empty,
// without white space), every number field of its file must be wholly a
// number that strtol or the C locale's strtod reads as the record holds it,
// and saving it and loading that again must give the same record.  Whatever
// the outcome, the load asks the host heap for less than 11 times the
// file's size (plus a constant), and releasing the outputs leaves no
// host-heap block alive and frees nothing that was not handed out.
Findings check_load(const std::uint8_t *data, std::size_t size);

// The bytes (less any NUL) as a path or name for my_basename, my_dirname and
// StripGraph: the base name lies inside the argument after its last
// separator or drive prefix, the directory part is the text before the last
// separator (null past 1024 characters or without one) and meets the base
// name there, the suffix goes exactly when it ends the name, and every
// result is one "files" block of exactly its length plus one.
Findings check_names(const std::uint8_t *data, std::size_t size);

// A record decoded from the bytes (any counts, names, integers and reals,
// non-finite ones included) given to saveg_.  A record the reader could not
// take back must be refused with exactly one report, nothing written and the
// caller's buffers untouched; any other must be saved without a report and
// load back to the same record, integers exactly and reals to the seven
// digits the file keeps.
Findings check_roundtrip(const std::uint8_t *data, std::size_t size);

// The bytes as a ".graph" file loaded twice: as they are, and with every
// space doubled.  The line-by-line reading takes both the same way, while
// the loader's quick way declines every record of the second (it takes one
// space between fields only), so the two loads compare the quick way with
// the line-by-line one: the same reports, and the same record bit for bit,
// its number fields each wholly a number as for check_load.  (A file too
// short in bytes for its counts is short by other figures, or not short,
// with its blanks doubled; it must still fail.)
Findings check_quick(const std::uint8_t *data, std::size_t size);

// The bytes as a ".graph" file loaded on one thread and on four
// (GRAPHFILE_THREADS), whose chunks for a small file are a few records
// each: the same reports, the same heap calls in the same order with the
// same sizes, units and lines, the same name entries, and the same record
// bit for bit.
Findings check_threads(const std::uint8_t *data, std::size_t size);

using Check = Findings (*)(const std::uint8_t *data, std::size_t size);

// The check of the target with this name ("load", "names", "roundtrip",
// "quick" or "threads"), or null.
Check check_named(std::string_view target);

// The names of all targets, for replaying every input kept for each.
const std::vector<std::string> &target_names();

// For the fuzz targets: prints the findings to stderr and aborts when there
// are any, so that the fuzzer keeps the input that broke a contract.
void abort_on(const Findings &findings, const char *target);

}  // namespace fuzzcheck

#endif  // GRAPHFILE_FUZZ_CHECKS_H
