#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvalo::update {

// One package offered by the update server.
struct OfferedPackage
{
    QString name;
    QString size; // only shown
    QString date; // "yyyy-MM-dd"
    QString url;

    bool operator==(const OfferedPackage &) const = default;
};

// The descriptor comes unsigned over plain HTTP, so it is read as untrusted text: sections whose Name
// is not a known package, whose URL is not http(s) or whose Date is not a date are left out, and a
// package named twice keeps its first section. A missing Date counts as today. Returns nothing when
// the text is not a descriptor at all (not UTF-8, binary, or more sections than a descriptor holds).
std::optional<QList<OfferedPackage>> parseDescriptor(const QByteArray &text, const QString &todayText);

// The section of update.ini recording a package: its name with "." replaced by "_".
QString recordSection(const QString &packageName);

} // namespace orvalo::update
