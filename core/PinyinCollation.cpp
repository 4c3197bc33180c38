/*
 * Registers a collation on an SQLite connection, backed by a platform collator. Each registration
 * allocates its own collator, which SQLite hands to compareText as state and releases through
 * destroyState once the collation is replaced or the connection closes.
 */
#include "core/PinyinCollation.h"

#include "core/DbError.h"
#include "core/platform/PinyinCollator.h"

#include <sqlcipher/sqlite3.h>

namespace orvalo {

namespace {

int compareText(void *state, int lengthA, const void *a, int lengthB, const void *b)
{
    // The lengths must be passed on, since SQLite does not promise a terminating zero here.
    return static_cast<platform::PinyinCollator *>(state)->compare(
        QByteArrayView(static_cast<const char *>(a), lengthA), QByteArrayView(static_cast<const char *>(b), lengthB));
}

void destroyState(void *state)
{
    delete static_cast<platform::PinyinCollator *>(state);
}

} // namespace

void registerPinyinCollation(sqlite3 *db)
{
    auto *state = new platform::PinyinCollator;
    if (sqlite3_create_collation_v2(db, "PINYIN", SQLITE_UTF8, state, compareText, destroyState) != SQLITE_OK) {
        delete state; // not handed over when registration fails
        throw DbError(std::string("cannot register the name collation: ") + sqlite3_errmsg(db));
    }
}

} // namespace orvalo
