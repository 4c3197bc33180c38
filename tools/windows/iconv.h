/* iconv for the Windows build, over the system's own code page conversions: FreeXL reads the
   code pages of .xls files through it and MinGW has none. Converts whole buffers only. */
#ifndef ORVALO_ICONV_H
#define ORVALO_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *iconv_t;

iconv_t iconv_open(const char *tocode, const char *fromcode);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
