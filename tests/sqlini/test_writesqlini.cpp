// WriteSqlIni on disk: Database.ini read, SQL.INI replaced whole.
#include "FileFaults.h"
#include "GuiSupport.h"
#include "TestSupport.h"
#include "U_Orvalex.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the expected bytes of a whole SQL.INI. The dbnames text goes in directly before
// "readonly=0", so it must end its own lines with CR LF; serverpath completes a line and must
// carry no line break.
QByteArray SqlIni(const QByteArray &dbnames, const QByteArray &serverpath) {
  return "[dbnt5sv]\r\n" + dbnames +
         "readonly=0\r\noracleouterjoin=0\r\nlogfileprealloc=0\r\n"
         "partitions=0\r\noptimizerlevel=2\r\ncache=2000\r\nsortcache=2000\r\n"
         "servername=server1,sqlws32\r\ndbdir=C:\\Brenix\r\n"
         "locktimeout=275\r\n[dbnt5sv.dll]\r\ncomdll=sqlws32\r\n"
         "[win32client.ws32]\r\nserverpath=server1," +
         serverpath +
         "\r\n[win32client]\r\nclientname=Win32User\r\n"
         "[win32client.dll]\r\ncomdll=sqlws32\r\n";
}

// Files of the folder other than the given ones (a left-over temporary).
QStringList Others(const TempDriveC &drive, const QStringList &known) {
  // Hidden files count too, so a temporary whose name starts with a dot is found. A known name
  // that is absent goes unnoticed here.
  QStringList all = QDir(drive.path("")).entryList(QDir::Files | QDir::Hidden);
  for (const QString &k : known)
    all.removeAll(k);
  return all;
}

} // namespace

class TestWriteSqlIni : public QObject {
  Q_OBJECT

public:
  TestWriteSqlIni() { new TApplication; }

private Q_SLOTS:
  // QtTest runs this before each test function, and cleanup() after it even when a check failed.
  void init() { StartProgramWindows(); }
  void cleanup() { EndProgramWindows(); }
  void threeNames();
  void shorterSecondList();
  void databaseIniMissingOrHeld();
  void sqlIniCannotBeWritten();
};

void TestWriteSqlIni::threeNames() {
  TempDriveC drive;
  // The database name is what follows the slash: "X/JORNAL" gives JORNAL, and the part before it
  // does not reach SQL.INI.
  drive.write("Database.ini",
              "C:\\Brenix/COMERCIAL\r\nC:\\Brenix/PROGRAMA\r\nX/JORNAL\r\n");
  drive.write("SQL.INI", "old and longer than nothing\r\n");
  Frm_Conecte->WriteSqlIni("127.0.0.1");
  const QByteArray expected =
      SqlIni("dbname=COMERCIAL,SQLWS32\r\ndbname=PROGRAMA,SQLWS32\r\n"
             "dbname=JORNAL,SQLWS32\r\n",
             "127.0.0.1/COMERCIAL,PROGRAMA,JORNAL,*");
  QCOMPARE(drive.read("SQL.INI"), expected);
  // Checks the helper itself: 19 fixed lines plus three dbname lines make 22.
  QCOMPARE(expected.count("\r\n"), 22);
  QCOMPARE(Others(drive, {"Database.ini", "SQL.INI"}), QStringList());
}

// Names of an earlier read never come back in a later SQL.INI.
void TestWriteSqlIni::shorterSecondList() {
  TempDriveC drive;
  drive.write("Database.ini", "a/UM\r\na/DOIS\r\na/TRES\r\n");
  Frm_Conecte->WriteSqlIni("radio.example");
  drive.write("Database.ini", "a/OUTRO\r\n");
  Frm_Conecte->WriteSqlIni("radio.example");
  QCOMPARE(drive.read("SQL.INI"),
           SqlIni("dbname=OUTRO,SQLWS32\r\n", "radio.example/OUTRO,*"));
  QCOMPARE(Frm_Conecte->DatabaseNames[0], AnsiString("OUTRO"));
  // The first read filled three entries, the second has one name, so the entries of DOIS and TRES
  // must be blank again.
  for (size_t i = 1; i < Frm_Conecte->DatabaseNames.size(); ++i)
    QCOMPARE(Frm_Conecte->DatabaseNames[i], AnsiString());
}

void TestWriteSqlIni::databaseIniMissingOrHeld() {
  TempDriveC drive;
  drive.write("Database.ini", "a/UM\r\n");
  Frm_Conecte->WriteSqlIni("h");
  const QByteArray before = drive.read("SQL.INI");

  // Another program writing Database.ini: the sharing violation.
  {
    // Held inside its own block, so that the file is free again before it is removed below.
    HeldFile held(drive.path("Database.ini"));
    QVERIFY(held.locked());
    try {
      Frm_Conecte->WriteSqlIni("other");
      QFAIL("no failure");
    } catch (const EInOutError &e) {
      QCOMPARE(e.ErrorCode(), 32);
      QCOMPARE(e.Message(), AnsiString("I/O error 32"));
    }
  }
  QCOMPARE(drive.read("SQL.INI"), before);

  QVERIFY(QFile::remove(drive.path("Database.ini")));
  try {
    Frm_Conecte->WriteSqlIni("dyndns.example"); // the label changes nothing
    QFAIL("no failure");
  } catch (const EInOutError &e) {
    QCOMPARE(e.ErrorCode(), 2);
  }
  QCOMPARE(drive.read("SQL.INI"), before);
  // A failed read leaves the names of the last good one in place.
  QCOMPARE(Frm_Conecte->DatabaseNames[0], AnsiString("UM"));
}

// A write that fails part-way leaves the old SQL.INI whole.
void TestWriteSqlIni::sqlIniCannotBeWritten() {
  TempDriveC drive;
  drive.write("Database.ini", "a/UM\r\n");
  drive.write("SQL.INI", "the old settings\r\n");
  bool failed = false;
  {
    // The fixed text alone is over 100 bytes, so the write starts and then breaks off.
    FileSizeLimit limit(100); // SQL.INI is longer than this
    QVERIFY(limit.set());
    try {
      Frm_Conecte->WriteSqlIni("h");
    } catch (const EInOutError &e) {
      failed = true;
      QCOMPARE(e.ErrorCode(), 112);
    }
  }
  QVERIFY(failed);
  QCOMPARE(drive.read("SQL.INI"), QByteArray("the old settings\r\n"));
  QCOMPARE(Others(drive, {"Database.ini", "SQL.INI"}), QStringList());

  // A read-only SQL.INI (the user's own, without write bits) is refused and
  // kept, for the ordinary user who runs the program.
  const QByteArray sqlIni = drive.path("SQL.INI").toLocal8Bit();
  // Others may now enter the root and create files in the folder, which leaves the missing write
  // bit of SQL.INI as the reason for the refusal. Giving the file to another user needs a
  // privileged process, so this comes before the switch to OrdinaryUser.
  QCOMPARE(::chmod(drive.root().toLocal8Bit().constData(), 0755), 0);
  QCOMPARE(::chmod(drive.path("").toLocal8Bit().constData(), 0777), 0);
  QCOMPARE(
      ::chown(sqlIni.constData(), OrdinaryUser::Uid(), OrdinaryUser::Gid()), 0);
  QFile::setPermissions(drive.path("SQL.INI"), QFile::ReadOwner);
  {
    OrdinaryUser user;
    QVERIFY(user.active());
    try {
      Frm_Conecte->WriteSqlIni("h");
      QFAIL("no failure");
    } catch (const EInOutError &e) {
      QCOMPARE(e.ErrorCode(), 5);
    }
  }
  // Read after the block, since the file is now readable by its owner alone and the test is no
  // longer that user.
  QCOMPARE(drive.read("SQL.INI"), QByteArray("the old settings\r\n"));
}

QTEST_MAIN(TestWriteSqlIni)
#include "test_writesqlini.moc"
