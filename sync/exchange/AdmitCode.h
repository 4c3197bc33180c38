#pragma once

#include "sync/logic/DeviceId.h"

#include <QByteArray>
#include <QString>

namespace orvalo::sync {

// The short code a new device shows and an admitted one types: 120 bits of a hash of the new
// device's id and public key, as six groups of four letters and digits ("K7QF-3MZD-…"), so that a
// device with another key cannot show the same code.
namespace AdmitCode {

QString of(const DeviceId &device, const QByteArray &publicKey);
// The code as typed, in the form of() gives: case, spaces, dashes and the look-alikes O, I and L do
// not count. Empty when it cannot be a code.
QString normalized(const QString &typed);

} // namespace AdmitCode
} // namespace orvalo::sync
