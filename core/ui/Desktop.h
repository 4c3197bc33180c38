#pragma once

#include <QString>

namespace orvalo::Desktop {

// A page of the maker's web site (the address is a build setting), in the default browser.
void openWebPage(const QString &path);
// The desktop's calculator, the first found of a short list; false when none is installed.
bool startCalculator();
// The folder that holds a file, in the desktop's file manager; false when nothing opens it.
bool showInFolder(const QString &file);
// Starts a program detached in its own folder.
bool startProgram(const QString &path);

} // namespace orvalo::Desktop
