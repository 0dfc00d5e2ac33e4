// The installation's fixed files and the rules for what they hold.
#pragma once

#include "rtl/SysUtils.h"

inline const AnsiString kRadiosTxt = "C:\\Brenix\\Radios.txt";
inline const AnsiString kBaseIni = "C:\\Brenix\\Base.ini";
inline const AnsiString kDatabaseIni = "C:\\Brenix\\Database.ini";
inline const AnsiString kSqlIni = "C:\\Brenix\\SQL.INI";
inline const AnsiString kServidorExe = "C:\\Brenix\\Servidor.exe";
inline const AnsiString kOrvalexIni = "C:\\Brenix\\Orvalex.ini";

// The database of a station host.
AnsiString ConnectionString(const AnsiString &host);

// The host saved in Base.ini: its first line up to the first ":", trimmed.
AnsiString SavedHost(const AnsiString &firstLine);

struct DatabaseCredentials {
  AnsiString userName = "SYSDBA";
  AnsiString password; // empty: none configured
};

// [Database] user_name and password of the installation's settings file.
DatabaseCredentials ParseCredentials(const AnsiString &ini);

// The installation's credentials. A settings file that group or others may
// read is not used, so its password never counts.
DatabaseCredentials ReadCredentials();
