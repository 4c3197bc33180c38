#pragma once

#include <QString>

namespace orvalo {

// A file the program writes for the user (an export, a printed report) appears whole under its
// name or not at all, and never replaces or writes through anything already there.
namespace NewFile {

// True when anything is at path: a file, a folder, or a symbolic link, even one that points nowhere
// (a link is never followed).
bool taken(const QString &path);

// Why a new file cannot be written at path ("the file name is too long", "the file exists already"),
// or empty.
QString refusal(const QString &path);

// A hidden name beside path, unique, for the file while it is being written. Staging files of our
// own pattern with this suffix that nothing wrote to for an hour (their writer was killed) are
// removed from the folder first.
QString stagingBeside(const QString &path, const QString &suffix);

// Moves the finished staging file to path, which must still be free; false (the staging file left
// for the caller) when anything is there by now, a dangling symbolic link included.
bool place(const QString &staging, const QString &path);

} // namespace NewFile
} // namespace orvalo
