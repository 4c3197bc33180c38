#pragma once

#include <QtGlobal>

// The Unix file type and permission bits a zip made on Unix keeps in an entry's external attributes:
// numbers of the zip format, the same whatever system reads them.
namespace orvalo::update::UnixMode {

constexpr quint32 TypeMask = 0170000;
constexpr quint32 Fifo = 0010000;
constexpr quint32 CharDevice = 0020000;
constexpr quint32 Folder = 0040000;
constexpr quint32 BlockDevice = 0060000;
constexpr quint32 File = 0100000;
constexpr quint32 Link = 0120000;
constexpr quint32 Socket = 0140000;

constexpr quint32 OwnerRead = 0400, OwnerWrite = 0200, OwnerExecute = 0100;
constexpr quint32 GroupRead = 040, GroupWrite = 020, GroupExecute = 010;
constexpr quint32 OtherRead = 04, OtherWrite = 02, OtherExecute = 01;

} // namespace orvalo::update::UnixMode
