#pragma once

#include <QStringList>
#include <QTextStream>

namespace orvalo {

// orvalo-cli: exit 0 on success, 1 with a one-line message for an error, 2 for bad usage.
int runCli(const QStringList &args, const QString &defaultHome, QTextStream &out, QTextStream &err);

} // namespace orvalo
