#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QString>

// Whole-file reading and safe writing of the program's text files, in binary mode (no line-end
// translation). Failures throw the input/output messages, chosen by the system error code, or a
// message that names the file and what stands in the way (a folder, a pipe or device, a size
// limit, a full disk, a loop of symbolic links, a folder that refuses access).
namespace FileBytes {

// The system error code of a failed file operation on `path`, from the errno it left. As on
// the system whose codes the messages use, a missing file in an existing folder is "not found"
// (2), while a missing folder on the way to it is a bad name (3).
int ioCode(int err, const QString& path);

// The failure to report for the errno `err` that an operation on `path` left behind.
Failure failure(int err, const QString& path);

// The bytes of the file. Only a regular file is read (a symbolic link is followed): a folder,
// a pipe, a device or a socket is refused before anything is read, and a pipe is never waited
// on. A file of more than `maxBytes` bytes is refused as too large, also when it grows while
// it is read. Throws Failure::io: 2 for a missing file, 5 for a file that may not be read,
// and so on.
QByteArray read(const QString& path, qint64 maxBytes);

// Creates or replaces the file with these bytes. The bytes go to a temporary file beside the
// target, which replaces the target only once everything has been written and flushed: a
// failure leaves the previous file exactly as it was (and no temporary file behind) and
// throws. A symbolic link keeps pointing at the file, which gets the new bytes; the file keeps
// its permissions. Temporary files of earlier saves of the same file that never got renamed
// (the program was killed meanwhile), untouched for ten minutes, are removed after the save.
//
// When the folder refuses the temporary file (no right to create files in it, read-only or
// immutable) but the target exists and may be written, the target is rewritten in place
// instead: truncated, then written with every write checked. Only then can a failure half-way
// leave a damaged file, as with any editor that saves into such a folder.
void writeSafely(const QString& path, const QByteArray& bytes);

// Makes a write beyond the process's file size limit fail with an error, reported as such,
// instead of ending the program with SIGXFSZ. Called once at start.
void ignoreFileSizeSignal();

} // namespace FileBytes
