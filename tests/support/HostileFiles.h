#pragma once

#include <QList>
#include <QString>

namespace orvalo::test {

// Files far smaller than what they claim or expand to, made in code: .xls declarations, .xlsx
// parts that expand or index far past what they hold, and bills of blank lines or one enormous line.
struct HostileFile
{
    QString name;
    QString path;
    bool bill = false; // read as a bill, else as a workbook's "Sheet1"
};

// Writes every case into dir. billBytes is the size of each hostile bill; xlsxBomb adds the
// workbook whose sheet part expands past the sheet's limit (slow to make and to refuse).
QList<HostileFile> writeHostileFiles(const QString &dir, qint64 billBytes, bool xlsxBomb);

} // namespace orvalo::test
