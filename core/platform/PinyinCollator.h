#pragma once

#include <QByteArrayView>
#include <memory>

namespace orvalo::platform {

// Orders texts as a reader in mainland China expects: Chinese characters by their pinyin, digits
// before them. Linux collates through Qt (ICU's Chinese order: Latin letters after Chinese);
// Windows through the system's own zh-CN sort keys (Latin letters before Chinese), since Qt's
// Windows collator misses the locale and misreads its keys.
// One implementation per system (PinyinCollatorPosix.cpp, PinyinCollatorWindows.cpp).
class PinyinCollator
{
public:
    PinyinCollator();
    ~PinyinCollator();
    PinyinCollator(const PinyinCollator &) = delete;
    PinyinCollator &operator=(const PinyinCollator &) = delete;

    // Negative, zero or positive as the UTF-8 text a sorts before, with or after b.
    int compare(QByteArrayView a, QByteArrayView b);

private:
    struct Keys;
    std::unique_ptr<Keys> m_keys;
};

} // namespace orvalo::platform
