#pragma once

#include <QString>
#include <QStringList>

namespace orvalo {

// One reminder that fired: the box's caption and its three lines.
struct ReminderBox
{
    QString caption;
    QStringList lines;
};

} // namespace orvalo
