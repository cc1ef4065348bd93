/*
 * The five host services of our C host programs (the ABI tests and the
 * installed package's consumer), written from the public headers alone, as
 * any host would write them, and independent of the minimal host.
 *
 *  - MyHeapAlloc and MyHeapFree are malloc and free with a count of live
 *    blocks; a release of NULL is counted as a report.  When
 *    host_expected_unit is set, every request tagged otherwise is counted.
 *  - Krelerror and cerro write the message to stderr, one line each, and
 *    count it.
 *  - to_wide_string decodes strict UTF-8 (NULL for anything else) into a
 *    block counted among the live ones, which the library releases with
 *    MyHeapFree; it is not a request of the library's, so no unit applies.
 */
#ifndef GRAPHFILE_TESTS_C_HOST_SERVICES_H
#define GRAPHFILE_TESTS_C_HOST_SERVICES_H

#include "graphfile_host.h"

/* Blocks handed out by the heap and to_wide_string and not yet released. */
extern long host_live_blocks;
/* Messages reported through Krelerror or cerro, and releases of NULL. */
extern int host_reports;
/* When not NULL, the unit every MyHeapAlloc request must name. */
extern const char *host_expected_unit;
/* MyHeapAlloc requests that named another unit. */
extern int host_wrong_units;

#endif /* GRAPHFILE_TESTS_C_HOST_SERVICES_H */
