/*
 * Converts text between Windows code pages with UTF-16 as the middle step. iconv_open turns both
 * names into code page numbers and keeps them in an allocated converter, iconv reads them through
 * that handle, and iconv_close frees it. Nothing is carried over between calls to iconv: a call
 * converts its whole input, or fails and leaves the caller's pointers and counts as they were.
 */
#include "iconv.h"
#include "localcharset.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { Utf16Le = 1200 };

struct converter {
    UINT from, to;
};

static int same(const char *a, const char *b)
{
    return _stricmp(a, b) == 0;
}

/* The Windows code page of an iconv name, or 0 when it has none here. */
static UINT code_page(const char *name)
{
    if (same(name, "UTF-8") || same(name, "UTF8"))
        return CP_UTF8;
    if (same(name, "UTF-16LE"))
        return Utf16Le;
    if (same(name, "ASCII") || same(name, "US-ASCII"))
        return 20127;
    if (same(name, "MacRoman") || same(name, "MACINTOSH"))
        return 10000;
    /* The number must fill the rest of the name: "CP1252" gives 1252, while "CP1252x" stops at the
       x and gives 0. "CP1200" gives the same number as UTF-16LE and takes the same path in iconv. */
    if (_strnicmp(name, "CP", 2) == 0 && name[2] >= '0' && name[2] <= '9') {
        char *end = NULL;
        const unsigned long page = strtoul(name + 2, &end, 10);
        if (*end == '\0' && page > 0 && page < 65536)
            return (UINT)page;
    }
    return 0;
}

iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    const UINT to = code_page(tocode), from = code_page(fromcode);
    if (to == 0 || from == 0 || (from != Utf16Le && to != Utf16Le && from != CP_UTF8 && !IsValidCodePage(from))
        || (to != Utf16Le && to != CP_UTF8 && !IsValidCodePage(to))) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    struct converter *cd = malloc(sizeof *cd);
    if (!cd) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    cd->from = from;
    cd->to = to;
    return cd;
}

size_t iconv(iconv_t handle, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    const struct converter *cd = handle;
    if (!inbuf || !*inbuf || *inbytesleft == 0)
        return 0; /* no shift state to reset */
    /* The Windows conversion calls take their lengths as int, so larger counts are refused before
       the casts below. */
    if (*inbytesleft > INT_MAX || *outbytesleft > INT_MAX) {
        errno = E2BIG;
        return (size_t)-1;
    }

    /* Through UTF-16: the system converts every code page to and from it. */
    wchar_t *wide = NULL;
    int units;
    if (cd->from == Utf16Le) {
        if (*inbytesleft % 2) {
            errno = EINVAL;
            return (size_t)-1;
        }
        units = (int)(*inbytesleft / 2);
        wide = malloc((size_t)units * sizeof(wchar_t) + 1);
        if (!wide) {
            errno = ENOMEM;
            return (size_t)-1;
        }
        memcpy(wide, *inbuf, (size_t)units * 2);
    } else {
        /* With no output buffer this call just counts the UTF-16 units needed; input that is
           malformed in the code page gives 0 and ends as EILSEQ. */
        units = MultiByteToWideChar(cd->from, MB_ERR_INVALID_CHARS, *inbuf, (int)*inbytesleft, NULL, 0);
        if (units <= 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        wide = malloc((size_t)units * sizeof(wchar_t));
        if (!wide) {
            errno = ENOMEM;
            return (size_t)-1;
        }
        MultiByteToWideChar(cd->from, MB_ERR_INVALID_CHARS, *inbuf, (int)*inbytesleft, wide, units);
    }

    int written;
    if (cd->to == Utf16Le) {
        written = units * 2;
        if ((size_t)written <= *outbytesleft)
            memcpy(*outbuf, wide, (size_t)written);
    } else {
        /* Measured before writing, so a short buffer is left untouched: 3 units of ASCII text need
           3 bytes in UTF-8, and with room for 2 the call ends as E2BIG. */
        written = WideCharToMultiByte(cd->to, 0, wide, units, NULL, 0, NULL, NULL);
        if (written > 0 && (size_t)written <= *outbytesleft)
            WideCharToMultiByte(cd->to, 0, wide, units, *outbuf, written, NULL, NULL);
    }
    /* Freed ahead of the result checks, so the error returns below need no cleanup of their own. */
    free(wide);
    if (written <= 0 && units > 0) {
        errno = EILSEQ;
        return (size_t)-1;
    }
    if ((size_t)written > *outbytesleft) {
        errno = E2BIG;
        return (size_t)-1;
    }
    *inbuf += *inbytesleft;
    *inbytesleft = 0;
    *outbuf += written;
    *outbytesleft -= (size_t)written;
    return 0;
}

int iconv_close(iconv_t handle)
{
    /* Takes a handle from a successful iconv_open; the (iconv_t)-1 of a failed one must not come
       here. */
    free(handle);
    return 0;
}

/* Text reaches FreeXL's callers as UTF-8 whatever the system's code page. */
const char *locale_charset(void)
{
    return "UTF-8";
}
