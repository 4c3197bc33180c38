/* libcharset's one function, for FreeXL's build on Windows (part of the iconv in iconv.c). */
#ifndef ORVALO_LOCALCHARSET_H
#define ORVALO_LOCALCHARSET_H

#ifdef __cplusplus
extern "C" {
#endif

const char *locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
