#pragma once

#include <QString>

typedef struct zip zip_t;

namespace orvalo {

// The checks an .xlsx archive passes before any part of it is read, in place of libzip's own
// consistency check (which also refuses what every spreadsheet program opens: local headers whose
// time or version differ from the directory's, bytes after the end record). Read from the file
// itself: every entry's local header is where the directory says and names the same part, its data
// lies before the directory and overlaps no other entry's, no part name is given twice, and libzip
// reads the same directory. Throws WorkbookError.
namespace ZipDirectory {

void check(const QString &path, zip_t *archive);

} // namespace ZipDirectory

} // namespace orvalo
