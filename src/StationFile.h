// The station list file Radios.txt: one "name-host" line per station.
#pragma once

#include "rtl/SysUtils.h"

#include <cstddef>
#include <vector>

// The most host characters a line keeps (counted from right after the "-").
constexpr size_t kMaxFileHost = 45;

struct Station {
  AnsiString name, host;
};

// The stations of the file's bytes, in file order. Reading ends at the end of
// the bytes, or at a line that begins with CR or Ctrl-Z.
std::vector<Station> ParseStationFile(const AnsiString &bytes);

// One "name-host" line, CR LF ended, for each name; a missing host is empty.
AnsiString FormatStationFile(const std::vector<AnsiString> &names,
                             const std::vector<AnsiString> &hosts);
