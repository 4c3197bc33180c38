#pragma once

#include <QString>

namespace orvalo {

class ProgramFolder;

namespace ReminderSound {

// Copies the chosen file over the reminder sound (Music/1.mp3), creating the folder if needed.
// Refuses an empty path ("请打开声音文件！", field "newSound") and a file that is not there;
// the old sound stays in place when the copy fails.
void replace(const ProgramFolder &folder, const QString &newPath);

} // namespace ReminderSound
} // namespace orvalo
