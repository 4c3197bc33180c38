#pragma once

#include <QByteArrayView>
#include <QString>

namespace orvalo {

// The 8-bit texts of an Excel 95 workbook, in the Windows code page its CODEPAGE record names
// (936 for Chinese Windows), decoded through iconv as FreeXL decodes them.
class LegacyCodePage
{
public:
    explicit LegacyCodePage(int codePage = 1252);
    ~LegacyCodePage();
    LegacyCodePage(const LegacyCodePage &) = delete;
    LegacyCodePage &operator=(const LegacyCodePage &) = delete;

    QString decode(QByteArrayView bytes) const;

private:
    void *m_converter = nullptr; // iconv_t, or none: read as Latin-1
};

} // namespace orvalo
