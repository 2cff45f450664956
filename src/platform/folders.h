// The folders both programs work in. Each is returned with a trailing
// "/", so a file name is simply appended ("Config.ini", "td.tvx").
//
// - program folder: TIVORLINE_HOME when set; else, for an installed
//   program (its plugins in <executable>/../lib/tivorline), or when the
//   executable's folder is not writable, $XDG_DATA_HOME/tivorline; else
//   the executable's folder (a build tree). Tivorline and Celvox are
//   installed side by side, so both resolve the same folder.
// - system folder: where the audio control plugins live:
//   TIVORLINE_SYSTEM_DIR when set; else <executable>/../lib/tivorline when
//   it exists; else the executable's folder.
// - drive root: TIVORLINE_DRIVE_ROOT when set, else the home folder.
// - help folder: the program folder's "Ajuda/" when it exists, else the
//   installed <executable>/../share/tivorline/Ajuda/.
#pragma once

#include <QString>

namespace tivor::folders {

QString programFolder();
QString systemFolder();
QString driveRoot();
QString helpFolder();

// A path stored by the original platform ("C:\BinaLinha1.txt",
// "MP3\Linha1") made usable here: backslashes become "/", a leading drive
// letter and colon becomes the drive root, and a relative path is taken
// from the program folder.
QString mapStoredPath(const QString &stored);

} // namespace tivor::folders
