/*
 * Builds and takes apart the texts that say where the database is and who logs in. ReadCredentials
 * checks that the settings file exists, then its access rights, and only then passes its content
 * to ParseCredentials, which starts from the defaults. An empty optional therefore means a refused
 * file, not an absent one.
 */
#include "Installation.h"

#include "rtl/Files.h"

AnsiString ConnectionString(const AnsiString &host) {
  return host + kDatabasePath;
}

AnsiString SavedHost(const AnsiString &firstLine) {
  auto colon = firstLine.find(':');
  // "srv1:\Brenix" gives "srv1"; without a colon the result is empty.
  return colon == AnsiString::npos ? AnsiString()
                                   : Trim(firstLine.substr(0, colon));
}

namespace {

// The name of a section header line ("[Database] ; note" gives "Database");
// empty when the line is no well-formed header.
AnsiString SectionName(const AnsiString &line) {
  const auto close = line.find(']');
  if (line.empty() || line[0] != '[' || close == AnsiString::npos)
    return {};
  const AnsiString after = Trim(line.substr(close + 1));
  if (!after.empty() && after[0] != ';')
    return {};
  return line.substr(1, close - 1);
}

} // namespace

DatabaseCredentials ParseCredentials(const AnsiString &ini) {
  DatabaseCredentials c;
  bool inDatabase = false;
  // Editors that save UTF-8 may put a byte-order mark first.
  size_t pos = ini.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos <= ini.size()) {
    size_t end = ini.find('\n', pos);
    AnsiString line = Trim(ini.substr(
        pos, end == AnsiString::npos ? AnsiString::npos : end - pos));
    // One past the size ends the loop after the last line, since a pos equal to the size still
    // reads one empty line.
    pos = end == AnsiString::npos ? ini.size() + 1 : end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#')
      continue;
    if (line[0] == '[') {
      inDatabase = AnsiSameText(SectionName(line), "Database");
      continue;
    }
    auto eq = line.find('=');
    if (!inDatabase || eq == AnsiString::npos)
      continue;
    AnsiString key = Trim(line.substr(0, eq));
    AnsiString value = Trim(line.substr(eq + 1));
    // An empty user name leaves the earlier value, while an empty password replaces it; of
    // repeated keys the last wins.
    if (AnsiSameText(key, "user_name") && !value.empty())
      c.userName = value;
    else if (AnsiSameText(key, "password"))
      c.password = value;
  }
  return c;
}

std::optional<DatabaseCredentials> ReadCredentials() {
  if (!FileExists(kOrvalexIni))
    return DatabaseCredentials();
  if (!FileIsPrivate(kOrvalexIni))
    return std::nullopt;
  try {
    return ParseCredentials(ReadFileShared(kOrvalexIni));
  } catch (const EInOutError &) {
    return DatabaseCredentials();
  }
}
