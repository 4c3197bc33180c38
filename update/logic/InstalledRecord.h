#pragma once

#include <QString>

namespace orvalo::update {

// update.ini in the program folder: the release date of each package last installed here.
class InstalledRecord
{
public:
    explicit InstalledRecord(QString path) : m_path(std::move(path)) {}

    // A package never installed counts as released on 1905-08-10, so every package is offered.
    QString installedDate(const QString &packageName) const;
    bool record(const QString &packageName, const QString &date) const;

private:
    QString m_path;
};

} // namespace orvalo::update
