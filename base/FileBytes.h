#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reading and safe writing of the program's text files, in binary mode (no line-end
// translation). Failures throw the input/output messages, chosen by the system error code.
namespace FileBytes {

// The system error code of a failed file operation on `path`, from the errno it left. As on
// the system whose codes the messages use, a missing file in an existing folder is "not found"
// (2), while a missing folder on the way to it is a bad name (3).
int ioCode(int err, const QString& path);

// The bytes of the file. Throws Failure::io: 2 for a missing file, 5 for a folder or a file
// that may not be read, and so on.
QByteArray read(const QString& path);

// Creates or replaces the file with these bytes. The bytes go to a temporary file beside the
// target, which replaces the target only once everything has been written: a failure leaves
// the previous file exactly as it was (and no temporary file behind) and throws Failure::io.
void writeSafely(const QString& path, const QByteArray& bytes);

} // namespace FileBytes
