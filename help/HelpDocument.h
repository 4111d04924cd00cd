#pragma once

#include <QString>

class QTextDocument;

// The help document "Aide.rtf": where the program looks for it and how it is read.
namespace HelpDocument {

// The help document's path for a program folder (with its trailing separator).
QString pathIn(const QString& appDir);

// Empties `document`, then reads the rich-text file at `path` into it. A file that can't be
// opened throws "Impossible d'ouvrir le fichier "<path>". <reason>" with the reason in French;
// the document then stays empty.
void load(const QString& path, QTextDocument& document);

// The French text of a system error number, as the reason of a file that can't be opened.
QString systemReason(int err);

} // namespace HelpDocument
