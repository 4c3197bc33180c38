#include "core/platform/PinyinCollator.h"

#include "core/platform/SortKeyCache.h"

#include <QByteArray>
#include <QString>
#include <climits>
#include <windows.h>

namespace orvalo::platform {

namespace {

// Windows' sort key of text in the zh-CN locale, whose default order is by pinyin. With
// LCMAP_SORTKEY the output is bytes and its size is counted in bytes, the final zero included.
QByteArray zhCnSortKey(const QString &text)
{
    if (text.isEmpty())
        return {};
    const auto *source = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = int(qMin<qsizetype>(text.size(), INT_MAX));
    const int bytes = LCMapStringEx(L"zh-CN", LCMAP_SORTKEY, source, length, nullptr, 0, nullptr, nullptr, 0);
    if (bytes <= 0)
        return text.toUtf8(); // the system cannot collate it: code point order, still a total order
    QByteArray key(bytes, Qt::Uninitialized);
    LCMapStringEx(L"zh-CN", LCMAP_SORTKEY, source, length, reinterpret_cast<wchar_t *>(key.data()), bytes, nullptr,
                  nullptr, 0);
    return key;
}

} // namespace

struct PinyinCollator::Keys
{
    SortKeyCache<QByteArray> cache;

    const QByteArray &of(QByteArrayView utf8)
    {
        return cache.key(utf8, [](QByteArrayView text) { return zhCnSortKey(QString::fromUtf8(text)); });
    }
};

PinyinCollator::PinyinCollator() : m_keys(std::make_unique<Keys>()) {}

PinyinCollator::~PinyinCollator() = default;

int PinyinCollator::compare(QByteArrayView a, QByteArrayView b)
{
    // Bytes compared unsigned, as Windows compares sort keys.
    return m_keys->of(a).compare(m_keys->of(b));
}

} // namespace orvalo::platform
