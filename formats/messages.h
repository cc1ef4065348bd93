// Messages of the exchange formats, marked for the program's message
// catalogue: _ translates at once, N_ only marks a text that is translated
// where it is used.  The command-line program defines the same two macros
// (cli.h); an identical definition is allowed twice.
#ifndef GRAPHFILE_FORMATS_MESSAGES_H
#define GRAPHFILE_FORMATS_MESSAGES_H

#include <libintl.h>

#define _(text) gettext(text)
#define N_(text) text

#endif  // GRAPHFILE_FORMATS_MESSAGES_H
