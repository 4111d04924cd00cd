#pragma once

#include <QString>

// Where the program keeps and finds its files.
//
// Unpacked in a folder of its own, the program keeps everything beside the executable: the
// settings file "Korvane.ini", the help document, and the turret-file dialogs open there. Once
// installed, or when the executable's folder is not writable, the settings live in the user's
// configuration folder, the help comes from the installed data folder, and the dialogs open in
// the user's documents. An installed program never writes into its own folder, even run by a user
// who could (root and "/usr/bin").
namespace ProgramFolders {

// Whether the executable's folder is the binary folder of an installed tree: a folder named "bin"
// with "share/korvane" beside it, as every install of the program lays it out (the package, a
// `cmake --install` to any prefix). A build folder or an unpacked copy has no such neighbour.
bool isInstalled(const QString& appDir);

// Whether a file can be created in the folder (tried for real: a folder may be read-only whatever
// its permission bits say, a read-only mount say).
bool canCreateFilesIn(const QString& folder);

// The folder of the settings file, with a trailing separator: `appDir` when the program is not
// installed and a file can be created there; otherwise `configDir` (created when missing), which takes a copy of the settings file
// beside the executable, if there is one and `configDir` has none yet, as its starting point.
QString settingsFolder(const QString& appDir, const QString& configDir);

// The user's configuration folder for the program: "$XDG_CONFIG_HOME/Korvane/" when that is an
// absolute path, else "~/.config/Korvane/".
QString userConfigFolder();

// The help document: "Aide.rtf" beside the executable, else in the installed data folder
// ("share/korvane" beside the executable's "bin"); the path beside the executable when neither
// exists, so that a message names where it was looked for.
QString helpDocumentPath(const QString& appDir);

// The folder the turret-file dialogs open in, with a trailing separator: `appDir` when the program
// is not installed and files can be created there, else the user's documents folder, or the home folder when there is none.
QString turretFileFolder(const QString& appDir);

} // namespace ProgramFolders
