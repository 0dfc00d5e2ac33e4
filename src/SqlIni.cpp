#include "SqlIni.h"

#include "rtl/LineReader.h"

namespace {

constexpr const char *kDefaultDatabase = "BRENIXDB";
constexpr size_t kMaxName = 15;

// The name of a Database.ini line: what follows the first "/" (the whole line
// when there is none), cut to 15 characters and then trimmed.
AnsiString NameOfLine(const AnsiString &line) {
  const size_t slash = line.find('/');
  const size_t from = slash == AnsiString::npos ? 0 : slash + 1;
  return Trim(line.substr(from, kMaxName));
}

} // namespace

void ReadDatabaseNames(const AnsiString &databaseIni, DatabaseSlots &names) {
  names.fill(AnsiString());

  // The first line is looked at even where the list would end before it.
  const AnsiString first = LineReader(databaseIni).ReadLine();
  if (first.size() >= 8 && first.compare(0, 8, kDefaultDatabase) == 0) {
    names[0] = kDefaultDatabase;
    return;
  }

  LineReader in(databaseIni);
  for (size_t i = 0; i < names.size() && !in.AtListEnd(); ++i)
    names[i] = NameOfLine(in.ReadLine());
}

AnsiString FormatSqlIni(const DatabaseSlots &names, const AnsiString &host) {
  const bool listed = names[0] != kDefaultDatabase &&
                      host.find(kDynamicDnsLabel) == AnsiString::npos;

  AnsiString out = "[dbnt5sv]\r\n";
  AnsiString paths;
  if (listed) {
    // An empty slot is passed over; later slots still count.
    for (const AnsiString &name : names) {
      if (name.empty())
        continue;
      out += "dbname=" + name + ",SQLWS32\r\n";
      paths += name + ",";
    }
  } else {
    out += "dbname=BRENIXDB,SQLWS32\r\n";
    paths = "BRENIXDB,";
  }
  out += "readonly=0\r\n"
         "oracleouterjoin=0\r\n"
         "logfileprealloc=0\r\n"
         "partitions=0\r\n"
         "optimizerlevel=2\r\n"
         "cache=2000\r\n"
         "sortcache=2000\r\n"
         "servername=server1,sqlws32\r\n"
         "dbdir=C:\\Brenix\r\n"
         "locktimeout=275\r\n"
         "[dbnt5sv.dll]\r\n"
         "comdll=sqlws32\r\n"
         "[win32client.ws32]\r\n";
  out += "serverpath=server1," + host + "/" + paths + "*\r\n";
  out += "[win32client]\r\n"
         "clientname=Win32User\r\n"
         "[win32client.dll]\r\n"
         "comdll=sqlws32\r\n";
  return out;
}
