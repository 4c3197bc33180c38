#include "core/PinyinCollation.h"

#include "core/DbError.h"

#include <QByteArray>
#include <QCollator>
#include <QHash>
#include <QLocale>
#include <sqlcipher/sqlite3.h>

namespace orvalo {

namespace {

// Sort keys are kept per distinct text: a list sorted by name compares few names very often.
class PinyinOrder
{
public:
    PinyinOrder() : m_collator(QLocale(QLocale::Chinese, QLocale::China)) {}

    int compare(const char *a, int lengthA, const char *b, int lengthB)
    {
        return key(QByteArray::fromRawData(a, lengthA)).compare(key(QByteArray::fromRawData(b, lengthB)));
    }

private:
    const QCollatorSortKey &key(const QByteArray &utf8)
    {
        auto it = m_keys.constFind(utf8);
        if (it == m_keys.constEnd()) {
            // Bound the cache: a sort over free text (remarks) must not grow it without end.
            if (m_keys.size() > 100000)
                m_keys.clear();
            it = m_keys.insert(QByteArray(utf8.constData(), utf8.size()),
                               m_collator.sortKey(QString::fromUtf8(utf8)));
        }
        return it.value();
    }

    QCollator m_collator;
    QHash<QByteArray, QCollatorSortKey> m_keys;
};

int compareText(void *state, int lengthA, const void *a, int lengthB, const void *b)
{
    return static_cast<PinyinOrder *>(state)->compare(static_cast<const char *>(a), lengthA,
                                                      static_cast<const char *>(b), lengthB);
}

void destroyState(void *state)
{
    delete static_cast<PinyinOrder *>(state);
}

} // namespace

void registerPinyinCollation(sqlite3 *db)
{
    auto *state = new PinyinOrder;
    if (sqlite3_create_collation_v2(db, "PINYIN", SQLITE_UTF8, state, compareText, destroyState) != SQLITE_OK) {
        delete state; // not handed over when registration fails
        throw DbError(std::string("cannot register the name collation: ") + sqlite3_errmsg(db));
    }
}

} // namespace orvalo
