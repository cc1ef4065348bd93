#include "host_services.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

long host_live_blocks;
int host_reports;
const char *host_expected_unit;
int host_wrong_units;

/* A counted block of at least one byte. */
static void *counted_block(size_t size) {
  /* malloc(0) may return NULL, which would look like a failed allocation, so a size of zero asks
     for one byte. */
  void *block = malloc(size > 0 ? size : 1);
  if (block != NULL) ++host_live_blocks;
  return block;
}

void *MyHeapAlloc(size_t size, const char *unit, int line) {
  (void)line;
  /* The request is served even when the unit is wrong, so a mismatch shows only in the counter. */
  if (host_expected_unit != NULL && (unit == NULL || strcmp(unit, host_expected_unit) != 0)) ++host_wrong_units;
  return counted_block(size);
}

void MyHeapFree(void *block, const char *unit, int line) {
  if (block == NULL) {
    fprintf(stderr, "MyHeapFree given NULL (%s:%d)\n", unit != NULL ? unit : "", line);
    ++host_reports;
    return;
  }
  --host_live_blocks;
  free(block);
}

int Krelerror(int number, const char *format, ...) {
  va_list args;
  fprintf(stderr, "error %d: ", number);
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  ++host_reports;
  return 0;
}

int cerro(const char *message) {
  fprintf(stderr, "%s\n", message);
  ++host_reports;
  return 0;
}

/* Decodes strict UTF-8; returns NULL for a text that is not. */
wchar_t *to_wide_string(const char *text) {
  const unsigned char *p = (const unsigned char *)text;
  size_t count = 0;
  wchar_t *wide;
  if (text == NULL) return NULL;
  /* A wide character per byte is always enough room. */
  wide = counted_block((strlen(text) + 1) * sizeof(wchar_t));
  if (wide == NULL) return NULL;
  while (*p != 0) {
    uint32_t c = *p++;
    int more = 0;
    uint32_t least = 0;
    if (c >= 0xF0 && c <= 0xF4) {
      more = 3, least = 0x10000, c &= 0x07;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, least = 0x800, c &= 0x0F;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1, least = 0x80, c &= 0x1F;
    } else if (c >= 0x80) {
      MyHeapFree(wide, "host", __LINE__);
      return NULL;
    }
    for (; more > 0; --more) {
      if ((*p & 0xC0) != 0x80) {
        MyHeapFree(wide, "host", __LINE__);
        return NULL;
      }
      c = (c << 6) | (*p++ & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      MyHeapFree(wide, "host", __LINE__);
      return NULL;
    }
    if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
      /* UTF-16 (Windows): a surrogate pair; four bytes gave room for two. */
      c -= 0x10000;
      wide[count++] = (wchar_t)(0xD800 + (c >> 10));
      c = 0xDC00 + (c & 0x3FF);
    }
    wide[count++] = (wchar_t)c;
  }
  wide[count] = L'\0';
  return wide;
}

#ifdef _WIN32
/* A Windows host's gettext DLL; this host has no catalogue, and every
 * message is shown as the library gives it. */
char *gettext(const char *msgid) {
  return (char *)msgid;
}
#endif
