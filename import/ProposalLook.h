#pragma once

#include <QString>
#include <QVariant>

namespace orvalo {

// How a grid shows a category history proposed, until the user takes it: italic, blue, and a tip
// saying where it came from. An invalid value for the roles it leaves alone.
QVariant proposalLook(int role, const QString &tip);

} // namespace orvalo
