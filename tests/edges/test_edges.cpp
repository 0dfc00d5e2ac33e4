// The program's edges on Linux: the database credentials come from
// Orvalex.ini alone and only from a private one, drive C: lies in the user's
// home, and SIGTERM, SIGINT and SIGHUP end the program as a close does.
#include "DriveC.h"
#include "FirebirdSupport.h"
#include "GuiSupport.h"
#include "Installation.h"
#include "TestSupport.h"
#include "U_Orvalex.h"
#include "XDisplay.h"
#include "vcl/Forms.h"
#include "win32/Windows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kConn = ":\\Brenix\\Brenixdb\\Brenixdb.gdb";
const QByteArray kDatabaseNames = "1/VENDAS\r\n2/ESTOQUE\r\n";
const QByteArray kOldBase = "old-host" + kConn + "\r\n";
const QByteArray kOldSql =
    "[win32client.ws32]\r\nserverpath=server1,old/X,*\r\n";
// The main window's title as X carries it (UTF-8).
const char kMainCaption[] = "Configurar a conex\xC3\xA3o com o Banco de Dados";
const AnsiString kConnected = "Conectado...";
// "O arquivo C:\Brenix\Orvalex.ini não foi usado: outros usuários têm acesso
// a ele.", CR, "Deixe o acesso só para o dono (chmod 600) e conecte de
// novo.", in the ANSI code page.
const AnsiString kNotPrivate =
    "O arquivo C:\\Brenix\\Orvalex.ini n\xE3o foi usado: outros usu\xE1rios "
    "t\xEAm acesso a ele.\rDeixe o acesso s\xF3 para o dono (chmod 600) e "
    "conecte de novo.";
// A station on the test server that is not this machine, so that no local
// server program is closed or started.
const QByteArray kRemoteHost = "127.0.0.1/3050";

QByteArray Ini(const std::string &user, const std::optional<std::string> &pw) {
  QByteArray ini =
      "[Database]\r\nuser_name=" + QByteArray::fromStdString(user) + "\r\n";
  if (pw)
    ini += "password=" + QByteArray::fromStdString(*pw) + "\r\n";
  return ini;
}

QByteArray TestIni() {
  const FirebirdCredentials c = TestCredentials();
  return Ini(c.user, c.password);
}

// The files of an installation in `brenix` (a Brenix folder) whose saved
// host selects the remote station at start.
bool InstallRemoteStation(const QString &brenix, const QByteArray &ini) {
  auto write = [&](const char *name, const QByteArray &bytes) {
    QFile f(brenix + "/" + name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes) == bytes.size();
  };
  return write("Radios.txt", "Remota-" + kRemoteHost + "\r\n") &&
         write("Database.ini", kDatabaseNames) &&
         write("Base.ini", kRemoteHost + kConn + "\r\n") &&
         write("Orvalex.ini", ini) &&
         ::chmod(QFile::encodeName(brenix + "/Orvalex.ini"), 0600) == 0;
}

// The built program, run as a user would run it and driven from outside;
// killed at the end if a test left it running.
class Program {
public:
  Program() {
    // As a terminal session gives them: the three signals at their default.
    process_.setChildProcessModifier([] {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
    });
  }
  ~Program() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  bool start(const QProcessEnvironment &env, const QString &program,
             const QStringList &args = {}, const QString &folder = {}) {
    process_.setProcessEnvironment(env);
    if (!folder.isEmpty())
      process_.setWorkingDirectory(folder);
    process_.start(program, args);
    return process_.waitForStarted(5000);
  }
  // The main window once it is shown and can take keys; 0 when it does not
  // come.
  HWND mainWindow() {
    HWND window = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000 && process_.state() == QProcess::Running) {
      window = FindWindowOfProcess(kMainCaption, pid());
      if (window && WindowIsViewable(window))
        return window;
      QTest::qWait(20);
    }
    return 0;
  }
  qint64 pid() const { return process_.processId(); }
  QProcess &process() { return process_; }

private:
  QProcess process_;
};

// A user id that the password database does not know.
uid_t UnknownUid() {
  uid_t uid = 47000 + static_cast<uid_t>(getpid() % 1000);
  while (getpwuid(uid))
    ++uid;
  return uid;
}

// A copy of the X server's cookie that `uid` may read, in `folder`; empty
// when the display needs none.
QString CookieFor(uid_t uid, const QString &folder) {
  const QString cookie = qEnvironmentVariable("XAUTHORITY");
  if (cookie.isEmpty())
    return {};
  const QString copy = folder + "/Xauthority";
  if (!QFile::copy(cookie, copy) ||
      ::chown(QFile::encodeName(copy), uid, uid) != 0)
    return {};
  return copy;
}

// The environment of a user started without HOME and ORVALEX_DRIVE_C.
QProcessEnvironment WithoutHome(const QString &cookie) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("HOME");
  env.remove("ORVALEX_DRIVE_C");
  env.remove("XDG_RUNTIME_DIR");
  if (!cookie.isEmpty())
    env.insert("XAUTHORITY", cookie);
  return env;
}

// Runs as root: other users' rights and the password database are ours to
// set up.
#define REQUIRE_ROOT()                                                         \
  do {                                                                         \
    if (geteuid() != 0) {                                                      \
      if (qEnvironmentVariableIsSet("CI"))                                     \
        QFAIL("run as root: the test runs the program as another user");       \
      QSKIP("run as root: the test runs the program as another user");         \
    }                                                                          \
  } while (false)

} // namespace

class TestEdges : public QObject {
  Q_OBJECT

public:
  TestEdges() { new TApplication; }

private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void parseCredentials_data();
  void parseCredentials();
  void settingsFile_data();
  void settingsFile();
  void realProgramEnvironmentCredentials_data();
  void realProgramEnvironmentCredentials();
  void driveCFolder_data();
  void driveCFolder();
  void realProgramDriveCInPasswordHome();
  void realProgramWithoutHome();
  void realProgramEndsOnSignal_data();
  void realProgramEndsOnSignal();
};

void TestEdges::initTestCase() {
  QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under xvfb-run -a");
  QVERIFY(QFile::exists(ORVALEX_BINARY));
}

void TestEdges::cleanup() { EndProgramWindows(); }

void TestEdges::parseCredentials_data() {
  QTest::addColumn<QByteArray>("ini");
  QTest::addColumn<QByteArray>("user");
  QTest::addColumn<QByteArray>("password");
  QTest::newRow("user and password")
      << QByteArray("[Database]\r\nuser_name=ana\r\npassword=s3cr3t\r\n")
      << QByteArray("ana") << QByteArray("s3cr3t");
  QTest::newRow("empty file")
      << QByteArray() << QByteArray("SYSDBA") << QByteArray();
  QTest::newRow("LF line ends")
      << QByteArray("[Database]\nuser_name=ana\npassword=x\n")
      << QByteArray("ana") << QByteArray("x");
  QTest::newRow("no user_name") << QByteArray("[Database]\r\npassword=x\r\n")
                                << QByteArray("SYSDBA") << QByteArray("x");
  QTest::newRow("empty user_name")
      << QByteArray("[Database]\r\nuser_name=\r\npassword=x\r\n")
      << QByteArray("SYSDBA") << QByteArray("x");
  QTest::newRow("other case, blanks around")
      << QByteArray("[DATABASE]\r\n  USER_NAME = ana \r\n Password = x y \r\n")
      << QByteArray("ana") << QByteArray("x y");
  QTest::newRow("'=' and ';' in the password")
      << QByteArray("[Database]\r\npassword=a=b;c\r\n") << QByteArray("SYSDBA")
      << QByteArray("a=b;c");
  QTest::newRow("keys before any section")
      << QByteArray("user_name=eve\r\npassword=bad\r\n[Database]\r\n")
      << QByteArray("SYSDBA") << QByteArray();
  QTest::newRow("other sections around")
      << QByteArray("[Other]\r\npassword=bad\r\n[Database]\r\nuser_name=ana\r\n"
                    "[More]\r\npassword=worse\r\n")
      << QByteArray("ana") << QByteArray();
  QTest::newRow("comment lines")
      << QByteArray("[Database]\r\n; password=bad\r\n# user_name=eve\r\n"
                    "password=x\r\n")
      << QByteArray("SYSDBA") << QByteArray("x");
  QTest::newRow("byte-order mark")
      << QByteArray("\xEF\xBB\xBF[Database]\r\nuser_name=ana\r\npassword=x\r\n")
      << QByteArray("ana") << QByteArray("x");
  QTest::newRow("byte-order mark on a later line")
      << QByteArray("\r\n\xEF\xBB\xBF[Database]\r\nuser_name=ana\r\n")
      << QByteArray("SYSDBA") << QByteArray();
  QTest::newRow("comment after the header")
      << QByteArray("[Database] ; servidor de teste\r\nuser_name=ana\r\n")
      << QByteArray("ana") << QByteArray();
  QTest::newRow("blanks after the header")
      << QByteArray("[Database] \t \r\nuser_name=ana\r\n") << QByteArray("ana")
      << QByteArray();
  QTest::newRow("text after the header")
      << QByteArray("[Database] x\r\nuser_name=ana\r\n") << QByteArray("SYSDBA")
      << QByteArray();
}

void TestEdges::parseCredentials() {
  QFETCH(QByteArray, ini);
  QFETCH(QByteArray, user);
  QFETCH(QByteArray, password);
  const DatabaseCredentials c = ParseCredentials(ini.toStdString());
  QCOMPARE(QByteArray::fromStdString(c.userName), user);
  QCOMPARE(QByteArray::fromStdString(c.password), password);
}

void TestEdges::settingsFile_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QByteArray>("before"); // what comes before the header
  QTest::addColumn<QByteArray>("header");
  QTest::addColumn<bool>("used");
  const QByteArray plain = "[Database]";
  QTest::newRow("0644") << 0644 << QByteArray() << plain << false;
  QTest::newRow("0640") << 0640 << QByteArray() << plain << false;
  QTest::newRow("0600") << 0600 << QByteArray() << plain << true;
  QTest::newRow("0600, byte-order mark")
      << 0600 << QByteArray("\xEF\xBB\xBF") << plain << true;
  QTest::newRow("0600, comment after the header")
      << 0600 << QByteArray() << QByteArray("[Database] ; servidor de teste")
      << true;
  QTest::newRow("0600, blanks after the header")
      << 0600 << QByteArray() << QByteArray("[Database] \t ") << true;
}

// A local station whose server program is running, and the test server's
// credentials in Orvalex.ini: a file that others can read stops the action
// with its own message before the server program is asked to close; a
// private one is read whatever its first bytes, and the connect goes ahead.
void TestEdges::settingsFile() {
  QFETCH(int, mode);
  QFETCH(QByteArray, before);
  QFETCH(QByteArray, header);
  QFETCH(bool, used);
  REQUIRE_FIREBIRD();
  TempDriveC drive;
  drive.write("Radios.txt", "Local-127.0.0.1\r\n");
  drive.write("Database.ini", kDatabaseNames);
  drive.write("Base.ini", kOldBase);
  drive.write("SQL.INI", kOldSql);
  const FirebirdCredentials c = TestCredentials();
  const QByteArray ini = before + header + "\r\nuser_name=" + c.user.c_str() +
                         "\r\npassword=" + c.password.c_str() + "\r\n";
  drive.write("Orvalex.ini", ini);
  const QByteArray iniPath = QFile::encodeName(drive.path("Orvalex.ini"));
  QCOMPARE(::chmod(iniPath, static_cast<mode_t>(mode)), 0);

  // The local server program, as far as the action sees it.
  TestWindows windows;
  QVERIFY(windows.isOpen());
  const unsigned long server = windows.create("Servidor", "Servidor");
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(server));

  BoxAnswerer boxes;
  StartProgramWindows();
  Frm_Conecte->CBRadios->SetItemIndex(0);
  QElapsedTimer clock;
  clock.start();
  Frm_Conecte->BitBtn1->click();
  const qint64 ms = clock.elapsed();

  if (used) {
    QCOMPARE(boxes.boxes.size(), size_t(0));
    QCOMPARE(Frm_Conecte->Panel2->Caption(), kConnected);
    QCOMPARE(ServerAttachmentCount(), 1);
    QCOMPARE(drive.read("Base.ini"), "127.0.0.1" + kConn + "\r\n");
    QVERIFY(windows.waitForCloseRequest(server, 5000));
  } else {
    QCOMPARE(boxes.boxes.size(), size_t(1));
    const BoxRecord &box = boxes.boxes[0];
    QCOMPARE(box.kind, TBoxKind::Message);
    QCOMPARE(box.caption, Application->Title());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.text, kNotPrivate);
    QCOMPARE(ServerAttachmentCount(), 0);
    QCOMPARE(drive.read("Base.ini"), kOldBase);
    QCOMPARE(drive.read("SQL.INI"), kOldSql);
    QCOMPARE(drive.read("Orvalex.ini"), ini);
    struct stat st;
    QCOMPARE(::stat(iniPath, &st), 0);
    QCOMPARE(int(st.st_mode & 0777), mode);
    // A close request brings a three-second wait with it; the request
    // itself is with the X server before the action goes on.
    QVERIFY2(ms < 3000, qPrintable(QString("%1 ms").arg(ms)));
    QVERIFY(!windows.waitForCloseRequest(server, 0));
  }
  windows.destroy(server);
}

void TestEdges::realProgramEnvironmentCredentials_data() {
  QTest::addColumn<bool>("passwordInIni");
  QTest::newRow("no password in Orvalex.ini") << false;
  QTest::newRow("password in Orvalex.ini") << true;
}

// ISC_USER and ISC_PASSWORD hold working credentials; Orvalex.ini names the
// same user. Only a password in Orvalex.ini opens the database.
void TestEdges::realProgramEnvironmentCredentials() {
  QFETCH(bool, passwordInIni);
  REQUIRE_FIREBIRD();
  const FirebirdCredentials c = TestCredentials();
  TempDriveC drive;
  QVERIFY(InstallRemoteStation(
      drive.path(""),
      Ini(c.user, passwordInIni ? std::optional(c.password) : std::nullopt)));
  const QByteArray base = drive.read("Base.ini");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ISC_USER", QString::fromStdString(c.user));
  env.insert("ISC_PASSWORD", QString::fromStdString(c.password));
  Program program;
  QVERIFY(program.start(env, ORVALEX_BINARY));
  const HWND window = program.mainWindow();
  QVERIFY2(window, "the main window did not appear");
  QVERIFY2(TypeAltKey(window, "c"), "no XTest, or the window took no focus");
  if (passwordInIni) {
    QTRY_VERIFY_WITH_TIMEOUT(drive.exists("SQL.INI"), 10000);
    QCOMPARE(ServerAttachmentCount(program.pid()), 1);
    QCOMPARE(CountWindows("Orvalex", true), 0); // its boxes bear its title
  } else {
    QTRY_COMPARE_WITH_TIMEOUT(CountWindows("Orvalex", true), 1, 10000);
    QCOMPARE(ServerAttachmentCount(program.pid()), 0);
    QVERIFY(!drive.exists("SQL.INI"));
    QCOMPARE(drive.read("Base.ini"), base);
  }
}

void TestEdges::driveCFolder_data() {
  // A null text is a variable that is not set.
  QTest::addColumn<QByteArray>("driveC");
  QTest::addColumn<QByteArray>("home");
  QTest::addColumn<QByteArray>("passwordHome");
  QTest::addColumn<QByteArray>("folder");
  const QByteArray unset;
  QTest::newRow("ORVALEX_DRIVE_C")
      << QByteArray("/srv/drive") << QByteArray("/home/ana")
      << QByteArray("/home/ana") << QByteArray("/srv/drive");
  QTest::newRow("ORVALEX_DRIVE_C empty")
      << QByteArray("") << QByteArray("/home/ana") << QByteArray("/home/bia")
      << QByteArray("/home/ana/.local/share/orvalex/drive_c");
  QTest::newRow("HOME") << unset << QByteArray("/home/ana")
                        << QByteArray("/home/bia")
                        << QByteArray("/home/ana/.local/share/orvalex/drive_c");
  QTest::newRow("HOME unset") << unset << unset << QByteArray("/var/lib/radio")
                              << QByteArray("/var/lib/radio/.local/share/"
                                            "orvalex/drive_c");
  QTest::newRow("HOME empty")
      << unset << QByteArray("") << QByteArray("/var/lib/radio")
      << QByteArray("/var/lib/radio/.local/share/"
                    "orvalex/drive_c");
  QTest::newRow("HOME relative")
      << unset << QByteArray("tmp") << QByteArray("/var/lib/radio")
      << QByteArray("/var/lib/radio/.local/share/orvalex/drive_c");
  QTest::newRow("no home at all")
      << unset << unset << QByteArray("") << QByteArray("");
  QTest::newRow("relative home in the database")
      << unset << unset << QByteArray("radio") << QByteArray("");
}

void TestEdges::driveCFolder() {
  QFETCH(QByteArray, driveC);
  QFETCH(QByteArray, home);
  QFETCH(QByteArray, passwordHome);
  QFETCH(QByteArray, folder);
  auto variable = [&](const char *name) -> std::optional<std::string> {
    const QByteArray &value = QByteArray(name) == "ORVALEX_DRIVE_C" ? driveC
                              : QByteArray(name) == "HOME"          ? home
                                                           : QByteArray();
    if (value.isNull())
      return std::nullopt;
    return value.toStdString();
  };
  const std::string chosen =
      DriveCFolderFrom(variable, [&] { return passwordHome.toStdString(); });
  QCOMPARE(QByteArray::fromStdString(chosen), folder);
}

// Started with neither HOME nor ORVALEX_DRIVE_C by a user whose home in the
// password database is a folder of ours (the database seen through a mount
// namespace of the program's own): drive C: lies in that home.
void TestEdges::realProgramDriveCInPasswordHome() {
  REQUIRE_ROOT();
  REQUIRE_FIREBIRD();
  if (QProcess::execute("unshare", {"--mount", "true"}) != 0) {
    if (qEnvironmentVariableIsSet("CI"))
      QFAIL("unshare --mount is refused here");
    QSKIP("unshare --mount is refused here");
  }
  const uid_t uid = UnknownUid();
  QTemporaryDir base;
  QVERIFY(base.isValid());
  QVERIFY(QFile::setPermissions(
      base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                       QFile::ReadOther | QFile::ExeOther));
  const QString home = base.path() + "/home";
  const QString brenix = home + "/.local/share/orvalex/drive_c/Brenix";
  QVERIFY(QDir().mkpath(brenix));
  QVERIFY(InstallRemoteStation(brenix, TestIni()));
  const QString binary = base.path() + "/Orvalex";
  QVERIFY(QFile::copy(ORVALEX_BINARY, binary));
  QVERIFY(QProcess::execute("chown", {"-R", QString("%1:%1").arg(uid), home}) ==
          0);

  QFile passwd(base.path() + "/passwd");
  QFile system("/etc/passwd");
  QVERIFY(system.open(QIODevice::ReadOnly));
  QVERIFY(passwd.open(QIODevice::WriteOnly));
  passwd.write(system.readAll());
  passwd.write(QString("orvalex-edges:x:%1:%1::%2:/usr/sbin/nologin\n")
                   .arg(uid)
                   .arg(home)
                   .toLocal8Bit());
  passwd.close();
  QVERIFY(QFile::setPermissions(passwd.fileName(),
                                QFile::ReadOwner | QFile::ReadOther));

  Program program;
  QVERIFY(program.start(
      WithoutHome(CookieFor(uid, base.path())), "unshare",
      {"--mount", "--propagation", "private", "sh", "-c",
       "mount --bind \"$0\" /etc/passwd && exec setpriv --reuid=\"$1\" "
       "--regid=\"$1\" --clear-groups \"$2\"",
       passwd.fileName(), QString::number(uid), binary}));
  const HWND window = program.mainWindow();
  QVERIFY2(window, "the main window did not appear");
  QVERIFY2(TypeAltKey(window, "c"), "no XTest, or the window took no focus");
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(brenix + "/SQL.INI"), 10000);
  QCOMPARE(ServerAttachmentCount(program.pid()), 1);
  QVERIFY(PostMessageA(window, WM_CLOSE, 0, 0));
  QVERIFY(program.process().waitForFinished(10000));
  QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.process().exitCode(), 0);
}

// Neither HOME nor ORVALEX_DRIVE_C, and a user that the password database
// does not know: only the start-up error box, then exit code 1; the folder
// it was started in stays empty.
void TestEdges::realProgramWithoutHome() {
  REQUIRE_ROOT();
  const uid_t uid = UnknownUid();
  QTemporaryDir base;
  QVERIFY(base.isValid());
  QVERIFY(::chown(QFile::encodeName(base.path()), uid, uid) == 0);
  const QString binary = base.path() + "/Orvalex";
  QVERIFY(QFile::copy(ORVALEX_BINARY, binary));
  QTemporaryDir folder;
  QVERIFY(::chown(QFile::encodeName(folder.path()), uid, uid) == 0);
  const QString cookie = CookieFor(uid, base.path());

  Program program;
  QVERIFY(
      program.start(WithoutHome(cookie), "setpriv",
                    {QString("--reuid=%1").arg(uid),
                     QString("--regid=%1").arg(uid), "--clear-groups", binary},
                    folder.path()));
  HWND box = 0;
  QTRY_VERIFY_WITH_TIMEOUT(
      (box = FindWindowOfProcess("Application Error", program.pid())) != 0,
      10000);
  QCOMPARE(FindWindowOfProcess(kMainCaption, program.pid()), 0ul);
  QVERIFY(PostMessageA(box, WM_CLOSE, 0, 0)); // the box's OK
  QVERIFY(program.process().waitForFinished(10000));
  QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.process().exitCode(), 1);
  QCOMPARE(
      QDir(folder.path())
          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
      QStringList());
}

void TestEdges::realProgramEndsOnSignal_data() {
  QTest::addColumn<int>("signal");
  QTest::newRow("SIGTERM") << int(SIGTERM);
  QTest::newRow("SIGINT") << int(SIGINT);
  QTest::newRow("SIGHUP") << int(SIGHUP);
}

// With a connection open: the program ends at once, with exit code 0, and
// its attachment is gone from the server.
void TestEdges::realProgramEndsOnSignal() {
  QFETCH(int, signal);
  REQUIRE_FIREBIRD();
  TempDriveC drive;
  QVERIFY(InstallRemoteStation(drive.path(""), TestIni()));
  Program program;
  QVERIFY(
      program.start(QProcessEnvironment::systemEnvironment(), ORVALEX_BINARY));
  const HWND window = program.mainWindow();
  QVERIFY2(window, "the main window did not appear");
  QVERIFY2(TypeAltKey(window, "c"), "no XTest, or the window took no focus");
  QTRY_VERIFY_WITH_TIMEOUT(drive.exists("SQL.INI"), 10000);
  const qint64 pid = program.pid();
  QCOMPARE(ServerAttachmentCount(pid), 1);

  QElapsedTimer clock;
  clock.start();
  QCOMPARE(::kill(static_cast<pid_t>(pid), signal), 0);
  QVERIFY2(program.process().waitForFinished(10000), "the program goes on");
  const qint64 ms = clock.elapsed();
  QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.process().exitCode(), 0);
  QVERIFY2(ms < 1000, qPrintable(QString("%1 ms").arg(ms)));
  QCOMPARE(ServerAttachmentCount(pid), 0);
}

QTEST_MAIN(TestEdges)
#include "test_edges.moc"
