/*
 * The services of an independent host, written from the public headers
 * alone.  Every call is recorded: each heap block with its size and unit,
 * each release, each message given to gettext, cerro and Krelerror, each
 * text given to to_wide_string, and whether any call came from another
 * thread than the one that called the export.  Failures can be arranged:
 * the heap can refuse one request, or every request of 0 bytes, and
 * to_wide_string can refuse its n-th text.
 */
#ifndef INDEPENDENT_HOST_H
#define INDEPENDENT_HOST_H

#include <stddef.h>

#define HOST_MAX_TEXTS 64

struct HostBlock {
  void *ptr;
  size_t size;
  char unit[16];
  int line;
  int live;
  int from_wide; /* made by to_wide_string */
};

struct HostLog {
  /* Every block the heap or the conversion handed out, in order. */
  struct HostBlock *blocks;
  size_t block_count;
  size_t block_capacity;
  size_t frees;         /* releases of known blocks */
  size_t bad_frees;     /* releases of NULL or of an unknown or dead block */
  size_t foreign_calls; /* calls from a thread other than the export's */
  char free_units[HOST_MAX_TEXTS][16];
  size_t free_unit_count;

  char *cerro[HOST_MAX_TEXTS];
  size_t cerro_count;
  char *krelerror[HOST_MAX_TEXTS];
  int krelerror_number[HOST_MAX_TEXTS];
  size_t krelerror_count;
  char *gettext[HOST_MAX_TEXTS];
  size_t gettext_count;
  char *wide[HOST_MAX_TEXTS];
  size_t wide_count;

  /* Arranged failures. */
  long fail_alloc_at; /* refuse the request with this 1-based number, or 0 */
  int fail_zero_size; /* refuse every request of 0 bytes */
  long fail_wide_at;  /* refuse the conversion with this number, or 0 */
  int translate;      /* gettext answers "DE<" + text + ">" */
  long alloc_calls;
};

extern struct HostLog host;

/* Forgets everything recorded and every arranged failure; releases the
 * blocks still live only when `release_live` is set. */
void host_reset(int release_live);

/* Number of live blocks, and of live blocks tagged `unit`. */
size_t host_live(void);
size_t host_live_unit(const char *unit);

/* The recorded block at `ptr`, or NULL. */
const struct HostBlock *host_block(const void *ptr);

/* Marks the calling thread as the export's caller. */
void host_set_caller_thread(void);

#endif
