/*
 * Decodes each text from UTF-8, turns it into a QCollator sort key through a cache, and orders two
 * texts by comparing their keys.
 */
#include "core/platform/PinyinCollator.h"

#include "core/platform/SortKeyCache.h"

#include <QCollator>
#include <QLocale>
#include <QString>

namespace orvalo::platform {

struct PinyinCollator::Keys
{
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    SortKeyCache<QCollatorSortKey> cache;

    const QCollatorSortKey &of(QByteArrayView utf8)
    {
        return cache.key(utf8, [this](QByteArrayView text) { return collator.sortKey(QString::fromUtf8(text)); });
    }
};

PinyinCollator::PinyinCollator() : m_keys(std::make_unique<Keys>()) {}

PinyinCollator::~PinyinCollator() = default;

int PinyinCollator::compare(QByteArrayView a, QByteArrayView b)
{
    // Both keys are held by reference, so fetching one must not move or drop the other in the
    // cache.
    return m_keys->of(a).compare(m_keys->of(b));
}

} // namespace orvalo::platform
