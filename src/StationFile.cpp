#include "StationFile.h"

#include "rtl/LineReader.h"

namespace {

// A list item holds at most 4095 characters; longer names are cut.
constexpr size_t kMaxName = 4095;

} // namespace

AnsiString ListItem(const AnsiString &item) {
  return item.substr(0, item.find('\0'));
}

std::vector<Station> ParseStationFile(const AnsiString &bytes,
                                      AnsiString *unread) {
  std::vector<Station> stations;
  LineReader in(bytes);
  while (!in.AtListEnd()) {
    const AnsiString line = in.ReadLine();
    const size_t dash = line.find('-');
    Station s;
    if (dash == AnsiString::npos) {
      // No separator: the line's start is taken as the host.
      s.host = ListItem(Trim(line.substr(0, kMaxFileHost)));
    } else {
      s.name = ListItem(Trim(line.substr(0, dash))).substr(0, kMaxName);
      // Blanks right after the "-" count within the 45.
      s.host = ListItem(Trim(line.substr(dash + 1, kMaxFileHost)));
    }
    stations.push_back(std::move(s));
  }
  if (unread)
    *unread = bytes.substr(in.Position());
  return stations;
}

AnsiString FormatStationFile(const std::vector<AnsiString> &names,
                             const std::vector<AnsiString> &hosts,
                             const AnsiString &unread) {
  AnsiString out;
  for (size_t i = 0; i < names.size(); ++i) {
    out += names[i];
    out += '-';
    if (i < hosts.size())
      out += hosts[i];
    out += "\r\n";
  }
  return out + unread;
}
