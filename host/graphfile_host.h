/*
 * The services a host supplies to graphfile.  The library calls them and
 * does not define them: they are resolved from the process that loads it.
 *
 * Every heap request and release names the library's source unit ("files",
 * "loadg" or "saveg") and the line of the call.
 */
#ifndef GRAPHFILE_HOST_H
#define GRAPHFILE_HOST_H

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Returns a block of at least `size` bytes (also for 0), or NULL when memory
 * is exhausted. */
void *MyHeapAlloc(size_t size, const char *unit, int line);

/* Releases a block from MyHeapAlloc or to_wide_string; never given NULL. */
void MyHeapFree(void *block, const char *unit, int line);

/* Fills in `format` printf-style and reports the text as error `number`.
 * The library passes 999 only. */
int Krelerror(int number, const char *format, ...);

/* Shows one finished message verbatim; never reads it as a format. */
int cerro(const char *message);

/* Returns a new NUL-terminated wide copy of `text`, a block the library
 * releases with MyHeapFree, or NULL. */
wchar_t *to_wide_string(const char *text);

#ifdef __cplusplus
}
#endif

#endif /* GRAPHFILE_HOST_H */
