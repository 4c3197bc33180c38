#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

namespace orvalo::platform {

// Sort keys kept per distinct UTF-8 text: a list sorted by name compares few names very often.
template <typename Key>
class SortKeyCache
{
public:
    // make(utf8) computes the key of a text not seen yet.
    template <typename Make>
    const Key &key(QByteArrayView utf8, Make make)
    {
        const QByteArray text = QByteArray::fromRawData(utf8.data(), utf8.size());
        auto it = m_keys.constFind(text);
        if (it == m_keys.constEnd()) {
            // Bounded: a sort over free text (remarks) must not grow it without end.
            if (m_keys.size() > 100000)
                m_keys.clear();
            it = m_keys.insert(QByteArray(utf8.data(), utf8.size()), make(utf8));
        }
        return it.value();
    }

private:
    QHash<QByteArray, Key> m_keys;
};

} // namespace orvalo::platform
