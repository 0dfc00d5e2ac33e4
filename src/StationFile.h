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

// What a list item gives when it is fetched: a zero-terminated text, so the
// item ends at its first NUL.
AnsiString ListItem(const AnsiString &item);

// The stations of the file's bytes, in file order. Reading ends at the end of
// the bytes, or at a line that begins with CR or Ctrl-Z; `unread`, when
// given, receives the bytes from there on, exactly as they are. A name or
// host ends at its first NUL, as a list item does.
std::vector<Station> ParseStationFile(const AnsiString &bytes,
                                      AnsiString *unread = nullptr);

// One "name-host" line, CR LF ended, for each name (a missing host is
// empty), followed by `unread`: the part of the file that reading stopped
// before, so that it stays in the file behind the stations.
AnsiString FormatStationFile(const std::vector<AnsiString> &names,
                             const std::vector<AnsiString> &hosts,
                             const AnsiString &unread = AnsiString());
