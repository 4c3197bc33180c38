/*
 * Keeps one Date value per package in an INI file, opening a fresh QSettings for each read or
 * write.
 */
#include "update/logic/InstalledRecord.h"

#include "update/logic/Descriptor.h"

#include <QSettings>

namespace orvalo::update {

QString InstalledRecord::installedDate(const QString &packageName) const
{
    const QSettings ini(m_path, QSettings::IniFormat);
    return ini.value(recordSection(packageName) + QStringLiteral("/Date"), QStringLiteral("1905-08-10")).toString();
}

bool InstalledRecord::record(const QString &packageName, const QString &date) const
{
    QSettings ini(m_path, QSettings::IniFormat);
    ini.setValue(recordSection(packageName) + QStringLiteral("/Date"), date);
    // QSettings writes lazily: without this, status() could not yet report a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace orvalo::update
