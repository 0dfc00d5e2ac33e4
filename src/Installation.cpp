#include "Installation.h"

#include "rtl/Files.h"

AnsiString ConnectionString(const AnsiString &host) {
  return host + ":\\Brenix\\Brenixdb\\Brenixdb.gdb";
}

AnsiString SavedHost(const AnsiString &firstLine) {
  auto colon = firstLine.find(':');
  return colon == AnsiString::npos ? AnsiString()
                                   : Trim(firstLine.substr(0, colon));
}

DatabaseCredentials ParseCredentials(const AnsiString &ini) {
  DatabaseCredentials c;
  bool inDatabase = false;
  AnsiString rest = ini;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = rest.find('\n', pos);
    AnsiString line = Trim(rest.substr(
        pos, end == AnsiString::npos ? AnsiString::npos : end - pos));
    pos = end == AnsiString::npos ? rest.size() + 1 : end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#')
      continue;
    if (line[0] == '[') {
      inDatabase = AnsiSameText(line, "[Database]");
      continue;
    }
    auto eq = line.find('=');
    if (!inDatabase || eq == AnsiString::npos)
      continue;
    AnsiString key = Trim(line.substr(0, eq));
    AnsiString value = Trim(line.substr(eq + 1));
    if (AnsiSameText(key, "user_name") && !value.empty())
      c.userName = value;
    else if (AnsiSameText(key, "password"))
      c.password = value;
  }
  return c;
}

DatabaseCredentials ReadCredentials() {
  if (!FileExists(kOrvalexIni) || !FileIsPrivate(kOrvalexIni))
    return {};
  try {
    return ParseCredentials(ReadFileShared(kOrvalexIni));
  } catch (const EInOutError &) {
    return {};
  }
}
