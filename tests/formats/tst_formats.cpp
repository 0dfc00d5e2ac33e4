// The station file and the Database.ini -> SQL.INI conversion, byte for byte.
#include "SqlIni.h"
#include "StationFile.h"

#include <QtTest>

using Stations = std::vector<Station>;

// QCOMPARE on two Stations goes through the vector's own ==, which needs this for the elements.
// Both fields must match byte for byte, so a blank left at the end of a host fails the row.
bool operator==(const Station &a, const Station &b) {
  return a.name == b.name && a.host == b.host;
}

// Shown when a comparison fails: bytes outside printable ASCII as \xNN.
char *toString(const Stations &stations) {
  QByteArray out = "[";
  auto put = [&out](const AnsiString &s) {
    out += '"';
    // Unsigned, so that bytes from 0x80 up count as 128 to 255 and are printed as two hex digits
    // instead of as a negative number.
    for (unsigned char c : s) {
      // Quotes and backslashes are escaped too, so that nothing inside a name or host can look
      // like the end of a field in the message. The padding keeps two digits for small values: a
      // NUL shows as \x00, a CR as \x0d.
      if (c < 32 || c >= 127 || c == '"' || c == '\\')
        out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
      else
        out += static_cast<char>(c);
    }
    out += '"';
  };
  for (size_t i = 0; i < stations.size(); ++i) {
    out += i ? ", {" : "{";
    put(stations[i].name);
    out += ", ";
    put(stations[i].host);
    out += "}";
  }
  out += "]";
  // Qt Test frees the returned text with delete[], so it must be a heap copy as qstrdup makes it,
  // not a pointer into the local array.
  return qstrdup(out.constData());
}

namespace {

// Bytes of a literal that holds NULs, all of them but the terminating one.
template <size_t N> QByteArray Raw(const char (&s)[N]) {
  // The size comes from the literal's type, because a QByteArray built from the pointer alone
  // would stop at the first NUL.
  return QByteArray(s, N - 1);
}

AnsiString A(const QByteArray &b) { return b.toStdString(); }
QByteArray Q(const AnsiString &s) {
  // The length is passed along, so that bytes behind a NUL reach the comparison instead of being
  // dropped unseen.
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Order and count are kept, so entry i of the names still belongs to entry i of the hosts, and
// lists of unequal length stay unequal.
std::vector<AnsiString> Texts(const QByteArrayList &list) {
  std::vector<AnsiString> out;
  for (const QByteArray &b : list)
    out.push_back(A(b));
  return out;
}

// A whole SQL.INI: the given dbname lines and serverpath value within the
// fixed lines.
QByteArray SqlIni(const QByteArray &dbnameLines, const QByteArray &serverpath) {
  // The dbname lines bring their own CR LF, while the serverpath value gets one here. With no
  // dbname lines, "readonly=0" follows the section header directly.
  return "[dbnt5sv]\r\n" + dbnameLines +
         "readonly=0\r\n"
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
         "[win32client.ws32]\r\n"
         "serverpath=" +
         serverpath +
         "\r\n"
         "[win32client]\r\n"
         "clientname=Win32User\r\n"
         "[win32client.dll]\r\n"
         "comdll=sqlws32\r\n";
}

// The expected result wherever the names read are set aside: the marker, a name that is BRENIXDB,
// or a dynamic-DNS host. Only the host varies.
QByteArray DefaultSqlIni(const QByteArray &host) {
  return SqlIni("dbname=BRENIXDB,SQLWS32\r\n",
                "server1," + host + "/BRENIXDB,*");
}

// Slots beyond the given names stay empty, which lets a short list stand for a whole set. The loop
// checks no bound, so a row may not give more names than there are slots.
DatabaseSlots Slots(const QByteArrayList &names) {
  DatabaseSlots db;
  for (qsizetype i = 0; i < names.size(); ++i)
    db[static_cast<size_t>(i)] = A(names[i]);
  return db;
}

// Ten names, so that a read that leaves a slot alone shows.
const QByteArray kTenNames = "x/N01\r\nx/N02\r\nx/N03\r\nx/N04\r\nx/N05\r\n"
                             "x/N06\r\nx/N07\r\nx/N08\r\nx/N09\r\nx/N10\r\n";

} // namespace

// Parsing and formatting are checked on bytes in memory, with no file touched. Most tests come as
// a pair: the slot ending in _data fills a table, and Qt Test runs its partner once per row. The
// pair is tied by name alone, so both must be renamed together.
class TestFormats : public QObject {
  Q_OBJECT

private slots:
  void parseStations_data();
  void parseStations();
  void formatStations_data();
  void formatStations();
  void stationsRoundTrip();
  void unreadPart_data();
  void unreadPart();

  void sqlIni_data();
  void sqlIni();
  void secondReadForgetsFirst();
  void readSetsEverySlot_data();
  void readSetsEverySlot();
  void threeNamesWholeFile();
};

void TestFormats::parseStations_data() {
  // The column names and types must be those the test gives to QFETCH, since they are looked up by
  // name at run time.
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<Stations>("expected");

  const QByteArray h45 = "abcdefghij0123456789abcdefghij0123456789abcde";
  // The cut rows prove the limit only if this host is exactly 45 long: 20 + 20 + 5. One character
  // less and "XYZ" would leave a trace in the result.
  QCOMPARE(h45.size(), 45);

  QTest::newRow("no bytes") << QByteArray() << Stations{};
  QTest::newRow("empty first line (CR LF)")
      << QByteArray("\r\nRadio-10.0.0.1\r\n") << Stations{};
  // The third station is well formed, so its absence shows that reading stopped rather than
  // skipped the empty line.
  QTest::newRow("empty line (CR LF) ends the list")
      << QByteArray("Um-10.0.0.1\r\nDois-10.0.0.2\r\n\r\nTres-10.0.0.3\r\n")
      << Stations{{"Um", "10.0.0.1"}, {"Dois", "10.0.0.2"}};
  // With LF alone an empty line does not stop the reading; it gives a station with neither name
  // nor host.
  QTest::newRow("empty line (LF) is a station")
      << QByteArray("Um-10.0.0.1\n\nDois-10.0.0.2\n")
      << Stations{{"Um", "10.0.0.1"}, {"", ""}, {"Dois", "10.0.0.2"}};
  // Blanks before the CR LF keep the line from being the empty one that ends the list. Trimming
  // then leaves both fields empty, and reading goes on.
  QTest::newRow("line of blanks")
      << QByteArray("Um-h1\r\n   \t \r\nDois-h2\r\n")
      << Stations{{"Um", "h1"}, {"", ""}, {"Dois", "h2"}};
  QTest::newRow("no dash: the line is the host")
      << QByteArray("  radio.example.com  \r\n")
      << Stations{{"", "radio.example.com"}};
  QTest::newRow("no dash: host cut to 45")
      << QByteArray(h45 + "XYZ\r\n") << Stations{{"", h45.toStdString()}};
  QTest::newRow("leading dash")
      << QByteArray("-10.0.0.1\r\n") << Stations{{"", "10.0.0.1"}};
  QTest::newRow("trailing dash")
      << QByteArray("Radio FM-\r\n") << Stations{{"Radio FM", ""}};
  QTest::newRow("name and host trimmed")
      << QByteArray(" \tRadio FM  -  10.0.0.1 \t\r\n")
      << Stations{{"Radio FM", "10.0.0.1"}};
  // A host may therefore hold dashes, but a name with one does not come back as it was.
  QTest::newRow("name containing dash: first dash splits")
      << QByteArray("Radio-FM Centro-10.0.0.1\r\n")
      << Stations{{"Radio", "FM Centro-10.0.0.1"}};
  QTest::newRow("host over 45")
      << QByteArray("R-" + h45 + "XYZ\r\n") << Stations{{"R", A(h45)}};
  // The cut comes before the trimming: 5 blanks and 40 characters make up the 45, and taking off
  // the blanks leaves 40.
  QTest::newRow("blanks after dash count in the 45")
      << QByteArray("R-     " + h45 + "\r\n")
      << Stations{{"R", A(h45.left(40))}};
  // The name is cut to 4095, yet the dash behind all 5000 characters is still found, so the host
  // is not lost.
  QTest::newRow("name over 4095")
      << QByteArray(QByteArray(5000, 'N') + "-h\r\n")
      << Stations{{std::string(4095, 'N'), "h"}};
  QTest::newRow("last line without line end")
      << QByteArray("Um-h1\r\nDois-h2")
      << Stations{{"Um", "h1"}, {"Dois", "h2"}};
  // The literal is split because "D" is a hex digit and would otherwise be read as part of the
  // \x1A escape.
  QTest::newRow("Ctrl-Z at the start of a line") << QByteArray("Um-h1\r\n\x1A"
                                                               "Dois-h2\r\n")
                                                 << Stations{{"Um", "h1"}};
  // A CR without LF is dropped from the middle of a line. At a line's start it ends the list
  // instead, as a row of unreadPart shows.
  QTest::newRow("lone CR inside a line")
      << QByteArray("Ra\rdio-10.0\r.0.1\r\nDois-h2\r\n")
      << Stations{{"Radio", "10.0.0.1"}, {"Dois", "h2"}};
  // A list item ends at its first NUL; the ends are trimmed before.
  QTest::newRow("NUL ends name and host")
      << Raw("Local\0x-127.0.0.1\0x\r\nDois-h2\r\n")
      << Stations{{"Local", "127.0.0.1"}, {"Dois", "h2"}};
  // When the ends are trimmed the blank is still inside the text, with NUL and "x" behind it.
  // Cutting at the NUL afterwards leaves it last, and it is not trimmed again.
  QTest::newRow("NUL after a blank: the blank stays")
      << Raw("R-10.0.0.1 \0x\r\n") << Stations{{"R", "10.0.0.1 "}};
  // Trimming at the front takes NULs as well as blanks, so this NUL is gone before the cut could
  // make the host empty.
  QTest::newRow("NUL before the host is trimmed off")
      << Raw("R- \0abc\r\n") << Stations{{"R", "abc"}};
  QTest::newRow("no dash: NUL ends the host")
      << Raw("abc\0def\r\n") << Stations{{"", "abc"}};
  // Bytes above 0x7F must pass unchanged. A name made only of 0x80 and 0xFF would vanish if
  // trimming compared signed characters with a blank.
  QTest::newRow("Windows-1252 name")
      << QByteArray("R\xE1"
                    "dio S\xE3o Jo\xE3o-10.0.0.7\r\n\x80\xFF-h\r\n")
      << Stations{{"R\xE1"
                   "dio S\xE3o Jo\xE3o",
                   "10.0.0.7"},
                  {"\x80\xFF", "h"}};
}

void TestFormats::parseStations() {
  QFETCH(QByteArray, bytes);
  QFETCH(Stations, expected);
  QCOMPARE(ParseStationFile(A(bytes)), expected);
}

void TestFormats::unreadPart_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("stations");
  QTest::addColumn<QByteArray>("unread");
  QTest::newRow("list to the end")
      << QByteArray("Um-h1\r\nDois-h2") << 2 << QByteArray("");
  // The rest begins with the empty line itself, not behind it. Written back, it makes the next
  // reading stop at the same place.
  QTest::newRow("empty line (CR LF)") << QByteArray("Um-h1\r\n\r\nDois-h2\r\n")
                                      << 1 << QByteArray("\r\nDois-h2\r\n");
  QTest::newRow("Ctrl-Z line") << QByteArray("Um-h1\r\n\x1A"
                                             "Dois-h2\r\n\x1A")
                               << 1
                               << QByteArray("\x1A"
                                             "Dois-h2\r\n\x1A");
  // No station is read, so the rest is the whole file.
  QTest::newRow("empty first line")
      << QByteArray("\r\nUm-h1\r\n") << 0 << QByteArray("\r\nUm-h1\r\n");
  // The line is not empty, but its leading CR is enough to end the list, and the CR stays in the
  // rest.
  QTest::newRow("lone CR at a line's start")
      << QByteArray("Um-h1\r\n\rX\r\n") << 1 << QByteArray("\rX\r\n");
  QTest::newRow("empty line (LF) is no end")
      << QByteArray("Um-h1\n\nDois-h2\n") << 3 << QByteArray("");
}

// Where the reading stops, the rest of the bytes is handed back as it is,
// and a save puts it behind the stations.
void TestFormats::unreadPart() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, stations);
  QFETCH(QByteArray, unread);
  // A value no row expects, so that a parse which leaves the argument untouched fails even where
  // the rest should be empty.
  AnsiString rest = "not set";
  QCOMPARE(ParseStationFile(A(bytes), &rest).size(), size_t(stations));
  QCOMPARE(Q(rest), unread);
  // The rest is added with nothing between: the station's own CR LF puts it at the start of a
  // line.
  QCOMPARE(Q(FormatStationFile({"Novo"}, {"novo.example"}, A(unread))),
           "Novo-novo.example\r\n" + unread);
}

void TestFormats::formatStations_data() {
  QTest::addColumn<QByteArrayList>("names");
  QTest::addColumn<QByteArrayList>("hosts");
  QTest::addColumn<QByteArray>("expected");

  QTest::newRow("empty lists")
      << QByteArrayList() << QByteArrayList() << QByteArray();
  // A host without a name at the same place is not written.
  QTest::newRow("names bound the loop")
      << QByteArrayList() << QByteArrayList{"10.0.0.1"} << QByteArray();
  QTest::newRow("two stations")
      << QByteArrayList{"Um", "Dois"} << QByteArrayList{"10.0.0.1", "10.0.0.2"}
      << QByteArray("Um-10.0.0.1\r\nDois-10.0.0.2\r\n");
  // The dash is written even when the host is missing. Without it "Dois" would be read back as a
  // host with no name.
  QTest::newRow("host list shorter")
      << QByteArrayList{"Um", "Dois", "Tres"} << QByteArrayList{"10.0.0.1"}
      << QByteArray("Um-10.0.0.1\r\nDois-\r\nTres-\r\n");
  // Nothing is trimmed on writing. The station with both fields empty becomes "-", which keeps its
  // line from being the empty one that would end the list at the next reading.
  QTest::newRow("items written unchanged")
      << QByteArrayList{" Um ", "", "A-B"} << QByteArrayList{" h ", "", ""}
      << QByteArray(" Um - h \r\n-\r\nA-B-\r\n");
}

void TestFormats::formatStations() {
  QFETCH(QByteArrayList, names);
  QFETCH(QByteArrayList, hosts);
  QFETCH(QByteArray, expected);
  QCOMPARE(Q(FormatStationFile(Texts(names), Texts(hosts))), expected);
}

void TestFormats::stationsRoundTrip() {
  // Only values that survive the trip: no dash in a name, no outer blanks, no host over 45. The
  // last one checks that an empty host comes back empty, with the name still a name.
  const Stations stations = {{"R\xE1"
                              "dio S\xE3o Jo\xE3o",
                              "10.0.0.7"},
                             {"Zeta FM", "zeta.example.com"},
                             {"Alfa AM", "192.168.1.20"},
                             {"Sem host", ""}};
  std::vector<AnsiString> names, hosts;
  for (const Station &s : stations) {
    names.push_back(s.name);
    hosts.push_back(s.host);
  }
  QCOMPARE(ParseStationFile(FormatStationFile(names, hosts)), stations);
}

void TestFormats::sqlIni_data() {
  QTest::addColumn<QByteArray>("databaseIni");
  QTest::addColumn<QByteArray>("host");
  QTest::addColumn<QByteArray>("expected");

  QTest::newRow("marker") << QByteArray("BRENIXDB\r\n")
                          << QByteArray("10.0.0.5")
                          << DefaultSqlIni("10.0.0.5");
  // The marker counts at the start of the first line whatever follows it, and the names on both
  // lines are ignored.
  QTest::newRow("marker and more on the line")
      << QByteArray("BRENIXDB/RADIOFM\r\nx/RADIOAM\r\n")
      << QByteArray("10.0.0.5") << DefaultSqlIni("10.0.0.5");
  QTest::newRow("marker in lower case is a name")
      << QByteArray("brenixdb\r\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=brenixdb,SQLWS32\r\n", "server1,10.0.0.5/brenixdb,*");
  // The blank keeps the line from starting with the marker, but the trimmed name is BRENIXDB and
  // leads to the same default form; RADIOFM is not listed.
  QTest::newRow("leading blank: trimmed name BRENIXDB")
      << QByteArray(" BRENIXDB\r\nx/RADIOFM\r\n") << QByteArray("10.0.0.5")
      << DefaultSqlIni("10.0.0.5");
  // Here the blank changes the result: the line is split at its slash like any other, and the name
  // is what follows.
  QTest::newRow("leading blank, marker, slash: a name line")
      << QByteArray(" BRENIXDB/RADIOFM\r\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=RADIOFM,SQLWS32\r\n", "server1,10.0.0.5/RADIOFM,*");
  QTest::newRow("prefix, slash, BRENIXDB")
      << QByteArray("C:\\Brenix\\Dados/BRENIXDB\r\nx/RADIOFM\r\n")
      << QByteArray("10.0.0.5") << DefaultSqlIni("10.0.0.5");
  QTest::newRow("prefix, slash, name")
      << QByteArray("C:\\Brenix\\Dados/RADIOFM\r\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=RADIOFM,SQLWS32\r\n", "server1,10.0.0.5/RADIOFM,*");
  QTest::newRow("later slash belongs to the name")
      << QByteArray("srv/dados/am\r\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=dados/am,SQLWS32\r\n", "server1,10.0.0.5/dados/am,*");
  QTest::newRow("no slash: first 15 characters")
      << QByteArray("RADIOAM\r\nABCDEFGHIJKLMNOPQR\r\n")
      << QByteArray("10.0.0.5")
      << SqlIni("dbname=RADIOAM,SQLWS32\r\ndbname=ABCDEFGHIJKLMNO,SQLWS32\r\n",
                "server1,10.0.0.5/RADIOAM,ABCDEFGHIJKLMNO,*");
  // Names that become equal through the cut are both kept.
  QTest::newRow("name of 16 or more cut to 15")
      << QByteArray("x/ABCDEFGHIJKLMNOP\r\ny/ABCDEFGHIJKLMNOPQRSTU\r\n")
      << QByteArray("10.0.0.5")
      << SqlIni("dbname=ABCDEFGHIJKLMNO,SQLWS32\r\n"
                "dbname=ABCDEFGHIJKLMNO,SQLWS32\r\n",
                "server1,10.0.0.5/ABCDEFGHIJKLMNO,ABCDEFGHIJKLMNO,*");
  // As with hosts, the cut precedes the trimming: 3 blanks and 12 letters fill the 15, so the name
  // ends at L.
  QTest::newRow("blanks after slash count in the 15")
      << QByteArray("x/   ABCDEFGHIJKLMNO\r\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=ABCDEFGHIJKL,SQLWS32\r\n",
                "server1,10.0.0.5/ABCDEFGHIJKL,*");
  // An empty name gives neither a dbname line nor a comma in serverpath.
  QTest::newRow("empty name between two names")
      << QByteArray("x/UM\r\nx/  \r\nx/TRES\r\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=UM,SQLWS32\r\ndbname=TRES,SQLWS32\r\n",
                "server1,10.0.0.5/UM,TRES,*");
  QTest::newRow("empty line (LF) is an empty name")
      << QByteArray("x/UM\n\nx/TRES\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=UM,SQLWS32\r\ndbname=TRES,SQLWS32\r\n",
                "server1,10.0.0.5/UM,TRES,*");
  // Each name brings its own comma, so with none the asterisk follows the slash directly.
  QTest::newRow("empty file") << QByteArray() << QByteArray("10.0.0.5")
                              << SqlIni("", "server1,10.0.0.5/*");
  QTest::newRow("empty line (CR LF) ends the list")
      << QByteArray("x/UM\r\n\r\nx/DOIS\r\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=UM,SQLWS32\r\n", "server1,10.0.0.5/UM,*");
  QTest::newRow("eleven names: first ten only")
      << QByteArray(kTenNames + "x/N11\r\n") << QByteArray("10.0.0.5")
      << SqlIni("dbname=N01,SQLWS32\r\ndbname=N02,SQLWS32\r\n"
                "dbname=N03,SQLWS32\r\ndbname=N04,SQLWS32\r\n"
                "dbname=N05,SQLWS32\r\ndbname=N06,SQLWS32\r\n"
                "dbname=N07,SQLWS32\r\ndbname=N08,SQLWS32\r\n"
                "dbname=N09,SQLWS32\r\ndbname=N10,SQLWS32\r\n",
                "server1,10.0.0.5/N01,N02,N03,N04,N05,N06,N07,N08,N09,N10,*");
  // This host overrides the names in the file, although both are valid.
  QTest::newRow("dynamic-DNS host: default form")
      << QByteArray("x/UM\r\nx/DOIS\r\n") << QByteArray("radio.dyndns.org")
      << DefaultSqlIni("radio.dyndns.org");
  QTest::newRow("DynDns in other letter case does not count")
      << QByteArray("x/UM\r\nx/DOIS\r\n") << QByteArray("radio.DynDns.org")
      << SqlIni("dbname=UM,SQLWS32\r\ndbname=DOIS,SQLWS32\r\n",
                "server1,radio.DynDns.org/UM,DOIS,*");
  QTest::newRow("empty host")
      << QByteArray("x/UM\r\n") << QByteArray()
      << SqlIni("dbname=UM,SQLWS32\r\n", "server1,/UM,*");
  QTest::newRow("host not trimmed")
      << QByteArray("x/UM\r\n") << QByteArray(" 10.0.0.5 ")
      << SqlIni("dbname=UM,SQLWS32\r\n", "server1, 10.0.0.5 /UM,*");
}

void TestFormats::sqlIni() {
  QFETCH(QByteArray, databaseIni);
  QFETCH(QByteArray, host);
  QFETCH(QByteArray, expected);
  // Fresh slots for each row, so that no row depends on the one before.
  DatabaseSlots db;
  ReadDatabaseNames(A(databaseIni), db);
  QCOMPARE(Q(FormatSqlIni(db, A(host))), expected);
}

// The program keeps one set of slots: a second Database.ini with fewer
// names must not leave the first one's names in SQL.INI.
void TestFormats::secondReadForgetsFirst() {
  DatabaseSlots db;
  ReadDatabaseNames("x/UM\r\nx/DOIS\r\nx/TRES\r\n", db);
  // The same slots on purpose: if DOIS or TRES were left in them, they would show as extra dbname
  // lines and in serverpath.
  ReadDatabaseNames("x/QUATRO\r\n", db);
  QCOMPARE(Q(FormatSqlIni(db, "10.0.0.5")),
           SqlIni("dbname=QUATRO,SQLWS32\r\n", "server1,10.0.0.5/QUATRO,*"));
}

void TestFormats::readSetsEverySlot_data() {
  QTest::addColumn<QByteArray>("databaseIni");
  QTest::addColumn<QByteArrayList>("expected");

  QTest::newRow("marker") << QByteArray("BRENIXDB\r\nx/UM\r\n")
                          << QByteArrayList{"BRENIXDB"};
  // The empty name keeps its place, so TRES lands in the third slot. Leaving it out is the work of
  // FormatSqlIni, not of the reading.
  QTest::newRow("shorter list") << QByteArray("x/UM\r\nx/\r\nx/TRES\r\n")
                                << QByteArrayList{"UM", "", "TRES"};
  QTest::newRow("empty file") << QByteArray() << QByteArrayList{};
  QTest::newRow("empty first line (CR LF)")
      << QByteArray("\r\nx/UM\r\n") << QByteArrayList{};
}

void TestFormats::readSetsEverySlot() {
  QFETCH(QByteArray, databaseIni);
  QFETCH(QByteArrayList, expected);
  DatabaseSlots db;
  ReadDatabaseNames(A(kTenNames), db);
  // Makes sure the last slot was really filled; otherwise finding it empty after the second read
  // would prove nothing.
  QCOMPARE(db[9], AnsiString("N10"));
  ReadDatabaseNames(A(databaseIni), db);
  QCOMPARE(db, Slots(expected));
}

// The expected text is spelled out instead of built with SqlIni, so that a mistake in that
// helper's fixed lines cannot hide here. The helper has 19 of them, and the three names make 22.
void TestFormats::threeNamesWholeFile() {
  DatabaseSlots db;
  ReadDatabaseNames("C:\\Brenix\\Dados/RADIOFM\r\n"
                    "C:\\Brenix\\Dados/RADIOAM\r\n"
                    "C:\\Brenix\\Dados/WEB\r\n",
                    db);
  // 22 lines, CR LF after each.
  QCOMPARE(Q(FormatSqlIni(db, "127.0.0.1")),
           QByteArray("[dbnt5sv]\r\n"
                      "dbname=RADIOFM,SQLWS32\r\n"
                      "dbname=RADIOAM,SQLWS32\r\n"
                      "dbname=WEB,SQLWS32\r\n"
                      "readonly=0\r\n"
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
                      "[win32client.ws32]\r\n"
                      "serverpath=server1,127.0.0.1/RADIOFM,RADIOAM,WEB,*\r\n"
                      "[win32client]\r\n"
                      "clientname=Win32User\r\n"
                      "[win32client.dll]\r\n"
                      "comdll=sqlws32\r\n"));
}

// No application object is created, as nothing here needs an event loop or a window. A test that
// does would need another main macro.
QTEST_APPLESS_MAIN(TestFormats)
#include "tst_formats.moc"
