#pragma once

#include <QByteArray>

namespace orvalo::LegacyDecryption {

// Decrypts, in place, a BIFF8 workbook stream protected by RC4 (the standard or the CryptoAPI
// form) with Excel's built-in password "VelvetSweatshop": the password Excel itself uses when a
// workbook is saved protected but without one of the user's, so every spreadsheet program opens
// it without asking. filePassAt is the offset of the FILEPASS record; every record after it is
// decrypted as the format says (record headers, and a few records, stay clear). A file protected
// with a password of its own, or in another way, is refused with the user's message. Throws
// WorkbookError.
void decrypt(QByteArray &stream, qsizetype filePassAt);

QString passwordMessage();

} // namespace orvalo::LegacyDecryption
