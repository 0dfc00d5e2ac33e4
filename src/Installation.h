// The installation's fixed files and the rules for what they hold.
#pragma once

#include "rtl/SysUtils.h"

#include <optional>

inline const AnsiString kRadiosTxt = "C:\\Brenix\\Radios.txt";
inline const AnsiString kBaseIni = "C:\\Brenix\\Base.ini";
inline const AnsiString kDatabaseIni = "C:\\Brenix\\Database.ini";
inline const AnsiString kSqlIni = "C:\\Brenix\\SQL.INI";
inline const AnsiString kServidorExe = "C:\\Brenix\\Servidor.exe";
inline const AnsiString kOrvalexIni = "C:\\Brenix\\Orvalex.ini";

// Where a station host serves the installation's database.
inline const AnsiString kDatabasePath = ":\\Brenix\\Brenixdb\\Brenixdb.gdb";

// The database of a station host: the host followed by kDatabasePath.
AnsiString ConnectionString(const AnsiString &host);

// The host saved in Base.ini: its first line up to the first ":", trimmed.
AnsiString SavedHost(const AnsiString &firstLine);

struct DatabaseCredentials {
  AnsiString userName = "SYSDBA";
  AnsiString password; // empty: none configured
};

// [Database] user_name and password of the installation's settings file. A
// UTF-8 byte-order mark before the first line is not part of it, and a
// section header may be followed by blanks and a ';' comment.
DatabaseCredentials ParseCredentials(const AnsiString &ini);

// The installation's credentials: the defaults when the settings file is
// missing or cannot be read; none when group or others have any access to
// it, since a password that others can read is not used.
std::optional<DatabaseCredentials> ReadCredentials();
