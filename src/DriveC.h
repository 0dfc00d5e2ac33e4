// Where drive C: lies: a folder that start-up chooses and hands to the file
// layer.
#pragma once

#include "rtl/SysUtils.h"

#include <functional>
#include <optional>
#include <string>

// The start-up error box's text when there is no home for drive C:.
extern const AnsiString kNoHomeForDriveC;

// $ORVALEX_DRIVE_C when set, else ~/.local/share/orvalex/drive_c in the home
// that $HOME names, else in the real user's home from the password database;
// a home counts only as an absolute path, so drive C: never depends on the
// folder the program was started in. Empty when there is no home.
// `variable` reads an environment variable, `passwordHome` the password
// database (empty for none).
std::string DriveCFolderFrom(
    const std::function<std::optional<std::string>(const char *)> &variable,
    const std::function<std::string()> &passwordHome);

// The same for this process; raises Exception with kNoHomeForDriveC when
// there is no home.
std::string ChooseDriveCFolder();
