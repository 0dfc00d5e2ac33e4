// Database.ini (the databases a station serves) in, SQL.INI (the client
// configuration of the database server) out.
#pragma once

#include "rtl/SysUtils.h"

#include <array>

using DatabaseSlots = std::array<AnsiString, 10>;

// The label of the public dynamic-DNS domain that remote station hosts use.
constexpr const char *kDynamicDnsLabel = "dyndns";

// Fills all ten slots from Database.ini: slot 0 "BRENIXDB" when the first line
// begins with that marker, else the names of up to ten name lines from slot 0
// up. Every slot not read is emptied, so no name of an earlier read survives.
void ReadDatabaseNames(const AnsiString &databaseIni, DatabaseSlots &names);

// The whole SQL.INI for the slots and host, every line CR LF ended. The
// default database alone when slot 0 is "BRENIXDB" or the host is a
// dynamic-DNS one; otherwise every non-empty slot.
AnsiString FormatSqlIni(const DatabaseSlots &names, const AnsiString &host);
