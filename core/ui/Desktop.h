#pragma once

#include <QString>

namespace orvalo::Desktop {

// A page of the maker's web site (the address is a build setting), in the default browser.
void openWebPage(const QString &path);
// The desktop's calculator, the first found of a short list; false when none is installed.
bool startCalculator();
// Starts a program detached in its own folder.
bool startProgram(const QString &path);

} // namespace orvalo::Desktop
