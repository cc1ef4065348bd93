/* The recording host services of the independent check (host.h). */
#include "host.h"

#include <graphfile_host.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Implements the heap, message, translation and wide-text services and logs their use in this one
   variable. Each service first notes its thread, then records the call and applies any arranged
   failure. Blocks from MyHeapAlloc and to_wide_string share one list, which MyHeapFree searches to
   tell a known live block from a bad release. host_reset empties the log between uses. */
struct HostLog host;

static pthread_t caller_thread;
static int caller_known;
static char *translations[HOST_MAX_TEXTS];
static size_t translation_count;

void host_set_caller_thread(void) {
  caller_thread = pthread_self();
  caller_known = 1;
}

static void note_thread(void) {
  /* Nothing counts as foreign until host_set_caller_thread has run; its mark lies outside the log
     and survives host_reset. */
  if (caller_known && !pthread_equal(pthread_self(), caller_thread)) ++host.foreign_calls;
}

static char *copy_text(const char *text) {
  size_t size = strlen(text) + 1;
  char *copy = malloc(size);
  if (copy != NULL) memcpy(copy, text, size);
  return copy;
}

static void keep(char **list, size_t *count, const char *text) {
  /* Texts beyond the first 64 are dropped and the count stays at 64. */
  if (*count < HOST_MAX_TEXTS) list[(*count)++] = copy_text(text);
}

static void drop_texts(char **list, size_t *count) {
  for (size_t i = 0; i < *count; ++i) free(list[i]);
  *count = 0;
}

void host_reset(int release_live) {
  for (size_t i = 0; i < host.block_count; ++i)
    if (host.blocks[i].live && release_live) free(host.blocks[i].ptr);
  free(host.blocks);
  drop_texts(host.cerro, &host.cerro_count);
  drop_texts(host.krelerror, &host.krelerror_count);
  drop_texts(host.gettext, &host.gettext_count);
  drop_texts(host.wide, &host.wide_count);
  drop_texts(translations, &translation_count);
  memset(&host, 0, sizeof host);
}

/* Takes over `ptr`: if the list cannot grow, the block is released and the caller gets NULL.
   Capacity goes 64, 128, 256. */
static void *record_block(void *ptr, size_t size, const char *unit, int line, int from_wide) {
  if (host.block_count == host.block_capacity) {
    size_t capacity = host.block_capacity ? 2 * host.block_capacity : 64;
    struct HostBlock *grown = realloc(host.blocks, capacity * sizeof *grown);
    if (grown == NULL) {
      free(ptr);
      return NULL;
    }
    host.blocks = grown;
    host.block_capacity = capacity;
  }
  struct HostBlock *block = &host.blocks[host.block_count++];
  block->ptr = ptr;
  block->size = size;
  snprintf(block->unit, sizeof block->unit, "%s", unit);
  block->line = line;
  block->live = 1;
  block->from_wide = from_wide;
  return ptr;
}

static struct HostBlock *find_block(const void *ptr) {
  /* Dead entries stay in the list and malloc can reuse their addresses, so only a live entry may
     match. */
  for (size_t i = host.block_count; i-- > 0;)
    if (host.blocks[i].ptr == ptr && host.blocks[i].live) return &host.blocks[i];
  return NULL;
}

/* The result points into the list, which a later allocation can move. */
const struct HostBlock *host_block(const void *ptr) {
  return find_block(ptr);
}

size_t host_live(void) {
  size_t live = 0;
  for (size_t i = 0; i < host.block_count; ++i) live += (size_t)host.blocks[i].live;
  return live;
}

size_t host_live_unit(const char *unit) {
  size_t live = 0;
  for (size_t i = 0; i < host.block_count; ++i)
    if (host.blocks[i].live && strcmp(host.blocks[i].unit, unit) == 0) ++live;
  return live;
}

void *MyHeapAlloc(size_t size, const char *unit, int line) {
  note_thread();
  ++host.alloc_calls;
  /* The counter has already been raised and refused requests count too, so 1 refuses the first
     request and 0 none. */
  if (host.fail_alloc_at == host.alloc_calls || (size == 0 && host.fail_zero_size)) return NULL;
  /* A request of 0 bytes gets a real one-byte block, though its recorded size stays 0. */
  void *ptr = malloc(size ? size : 1);
  if (ptr == NULL) return NULL;
  return record_block(ptr, size, unit, line, 0);
}

void MyHeapFree(void *block, const char *unit, int line) {
  (void)line;
  note_thread();
  struct HostBlock *known = block ? find_block(block) : NULL;
  /* A bad release is only counted; passing it to free could corrupt the heap and end the run. */
  if (known == NULL) {
    ++host.bad_frees;
    return;
  }
  known->live = 0;
  ++host.frees;
  if (host.free_unit_count < HOST_MAX_TEXTS)
    snprintf(host.free_units[host.free_unit_count++], sizeof host.free_units[0], "%s", unit);
  free(block);
}

int cerro(const char *message) {
  note_thread();
  keep(host.cerro, &host.cerro_count, message);
  return 0;
}

int Krelerror(int number, const char *format, ...) {
  note_thread();
  char text[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  /* Must come before keep, which raises the count; number and text then share an index. */
  if (host.krelerror_count < HOST_MAX_TEXTS) host.krelerror_number[host.krelerror_count] = number;
  keep(host.krelerror, &host.krelerror_count, text);
  return 0;
}

wchar_t *to_wide_string(const char *text) {
  note_thread();
  keep(host.wide, &host.wide_count, text);
  /* keep has just counted this text, so the number is 1-based. */
  if (host.fail_wide_at == (long)host.wide_count) return NULL;
  size_t length = strlen(text);
  wchar_t *wide = malloc((length + 1) * sizeof *wide);
  if (wide == NULL) return NULL;
  /* The checks name their files in ASCII: a byte is its character. */
  for (size_t i = 0; i <= length; ++i) wide[i] = (wchar_t)(unsigned char)text[i];
  return record_block(wide, (length + 1) * sizeof *wide, "wide", 1, 1);
}

/* The host's catalogue.  The library finds gettext in the process; this one
 * records the exact text asked for and, when told to, answers with a
 * "translation" that keeps the conversions in order. */
char *gettext(const char *msgid) {
  note_thread();
  keep(host.gettext, &host.gettext_count, msgid);
  if (!host.translate || translation_count == HOST_MAX_TEXTS) return (char *)msgid;
  /* "DE<", ">" and the terminator need five bytes; "%d" gets 8 and uses 7. */
  size_t size = strlen(msgid) + 6;
  char *translated = malloc(size);
  if (translated == NULL) return (char *)msgid;
  snprintf(translated, size, "DE<%s>", msgid);
  /* The caller only borrows the translation; host_reset releases it. */
  translations[translation_count++] = translated;
  return translated;
}
