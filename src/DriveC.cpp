/*
 * Picks the folder behind drive C: through a chain of fallbacks. The lookups come in as functions,
 * so the rule itself reads no process state.
 */
#include "DriveC.h"

#include "rtl/Environment.h"

const AnsiString kNoHomeForDriveC =
    "Sem pasta para o drive C: o usu\xE1rio n\xE3o tem pasta pessoal (HOME "
    "n\xE3o est\xE1 definida e o cadastro de usu\xE1rios do sistema n\xE3o "
    "indica nenhuma).\r"
    "Defina HOME ou ORVALEX_DRIVE_C e abra o programa de novo.";

std::string DriveCFolderFrom(
    const std::function<std::optional<std::string>(const char *)> &variable,
    const std::function<std::string()> &passwordHome) {
  // An empty variable counts as unset; any other value is returned as it is, without the
  // absolute-path check.
  if (const auto folder = variable("ORVALEX_DRIVE_C");
      folder && !folder->empty())
    return *folder;
  std::string home = variable("HOME").value_or("");
  // A relative HOME such as "work/me" is dropped like a missing one.
  if (home.empty() || home[0] != '/')
    home = passwordHome();
  if (home.empty() || home[0] != '/')
    return {};
  return home + "/.local/share/orvalex/drive_c";
}

std::string ChooseDriveCFolder() {
  std::string folder =
      DriveCFolderFrom(GetEnvironmentVariable, PasswordDatabaseHome);
  if (folder.empty())
    throw Exception(kNoHomeForDriveC);
  return folder;
}
