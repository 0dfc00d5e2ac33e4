// The local-host rules and the Windows calls under them: Winsock on this
// machine's real resolver, window search and close request on the X display
// the test runs on, and the start of the stand-in server program.
#include "LocalHost.h"
#include "TestSupport.h"
#include "XDisplay.h"
#include "win32/Windows.h"
#include "win32/Winsock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kFallback = "Host inv\xE1lido ou n\xE3o encontrado";
const QByteArray kNoAddress =
    "N\xE3o foi poss\xEDvel determinar o endere\xE7o desta m\xE1quina.";

QByteArray Q(const AnsiString &s) { return QByteArray::fromStdString(s); }

bool Exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// True when the process is gone entirely: ended and reaped (a zombie still
// exists for kill()).
bool WaitUntilGone(pid_t pid, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (Exists(pid)) {
    if (t.elapsed() > timeoutMs)
      return false;
    QThread::msleep(20);
  }
  return true;
}

// Independent of the code under test: the C library asked directly.
QByteArray OwnHostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

QByteArray FirstAddressOf(const QByteArray &name) {
  const hostent *e = ::gethostbyname(name.constData());
  if (!e || e->h_addrtype != AF_INET || !e->h_addr_list[0])
    return {};
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, e->h_addr_list[0], text, sizeof text);
}

QList<QByteArray> AllAddressesOf(const QByteArray &name) {
  QList<QByteArray> list;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *res = nullptr;
  if (getaddrinfo(name.constData(), nullptr, &hints, &res) != 0)
    return list;
  for (addrinfo *a = res; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN];
    auto *in = reinterpret_cast<sockaddr_in *>(a->ai_addr);
    list << inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  }
  freeaddrinfo(res);
  return list;
}

// The reverse name, or a null QByteArray when there is none.
QByteArray ReverseNameOf(const QByteArray &address) {
  const in_addr_t a = ::inet_addr(address.constData());
  const hostent *e = ::gethostbyaddr(&a, 4, AF_INET);
  return e && e->h_name ? QByteArray(e->h_name) : QByteArray();
}

// Restores $DISPLAY when it goes out of scope.
class DisplayOverride {
public:
  explicit DisplayOverride(const QByteArray &value)
      : had_(qEnvironmentVariableIsSet("DISPLAY")), old_(qgetenv("DISPLAY")) {
    if (value.isNull())
      qunsetenv("DISPLAY");
    else
      qputenv("DISPLAY", value);
  }
  ~DisplayOverride() {
    if (had_)
      qputenv("DISPLAY", old_);
    else
      qunsetenv("DISPLAY");
  }

private:
  bool had_;
  QByteArray old_;
};

// A display number no X server answers on.
QByteArray UnusedDisplay(int from) {
  for (int n = from;; ++n)
    if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) &&
        !QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
      return ":" + QByteArray::number(n);
}

} // namespace

class TestWin32 : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();

  void formatIPv4_data();
  void formatIPv4();
  void isLocalHostText_data();
  void isLocalHostText();

  void winsockCountsStarts();
  void winsockNameCallsNeedAStart();
  void winsockHostNameOverride();
  void getLocalAddressMatchesResolver();
  void getLocalAddressThrowsForUnresolvableName();
  void resolveHostName_data();
  void resolveHostName();
  void resolveHostNameWithoutWinsock();

  void findWindow_data();
  void findWindow();
  void withoutDisplay_data();
  void withoutDisplay();
  void postMessageSendsCloseRequest();
  void closeLocalServerClosesOnlyServidor();
  void closeLocalServerWithoutServidor_data();
  void closeLocalServerWithoutServidor();
  void servidorEndsWithXServer();

  void winExecFailures_data();
  void winExecFailures();
  void winExecStartsDetachedProgram();
  void startLocalServer();
  void startLocalServerWithoutProgram();

private:
  QProcess *startServidor(const QStringList &args = {},
                          const QProcessEnvironment &env =
                              QProcessEnvironment::systemEnvironment());
  // A drive C: whose Servidor.exe is the stand-in.
  void installServidor(const TempDriveC &drive);

  std::vector<std::unique_ptr<QProcess>> processes_;
  std::vector<pid_t> spawned_; // started by WinExec, not ours to wait for
};

void TestWin32::initTestCase() {
  QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"),
           "run under an X server (xvfb-run -a)");
  QVERIFY(QFile::exists(SERVIDOR_BINARY));
  QCOMPARE(winsock::StartCount(), 0);
}

void TestWin32::cleanup() {
  winsock::SetStartupFailureForTesting(false);
  winsock::SetHostNameForTesting(nullptr);
  for (auto &p : processes_) {
    if (p->state() != QProcess::NotRunning) {
      p->kill();
      p->waitForFinished(2000);
    }
  }
  processes_.clear();
  for (pid_t pid : spawned_) {
    ::kill(pid, SIGKILL);
    WaitUntilGone(pid, 2000);
  }
  spawned_.clear();
}

QProcess *TestWin32::startServidor(const QStringList &args,
                                   const QProcessEnvironment &env) {
  auto p = std::make_unique<QProcess>();
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedChannels);
  p->start(SERVIDOR_BINARY, args);
  p->waitForStarted(5000);
  processes_.push_back(std::move(p));
  return processes_.back().get();
}

void TestWin32::installServidor(const TempDriveC &drive) {
  QVERIFY(QFile::link(SERVIDOR_BINARY, drive.path("Servidor.exe")));
}

// ---- Rules -----------------------------------------------------------------

void TestWin32::formatIPv4_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QByteArray>("text");
  QTest::newRow("loopback")
      << QByteArray("\x7F\x00\x00\x01", 4) << QByteArray("127.0.0.1");
  QTest::newRow("zeros") << QByteArray(4, '\0') << QByteArray("0.0.0.0");
  // Bytes above 127 stay positive.
  QTest::newRow("high bytes")
      << QByteArray("\xC0\xA8\xFE\xFF", 4) << QByteArray("192.168.254.255");
}

void TestWin32::formatIPv4() {
  QFETCH(QByteArray, bytes);
  QFETCH(QByteArray, text);
  QCOMPARE(
      Q(FormatIPv4(reinterpret_cast<const unsigned char *>(bytes.constData()))),
      text);
}

void TestWin32::isLocalHostText_data() {
  QTest::addColumn<QByteArray>("host");
  QTest::addColumn<QByteArray>("own");
  QTest::addColumn<QByteArray>("reverse");
  QTest::addColumn<bool>("local");

  const QByteArray own = "10.1.2.3", name = "estudio";
  QTest::newRow("own address") << own << own << name << true;
  QTest::newRow("reverse name") << name << own << name << true;
  QTest::newRow("reverse name, other case")
      << QByteArray("Estudio") << own << name << false;
  QTest::newRow("loopback") << QByteArray("127.0.0.1") << own << name << true;
  QTest::newRow("LOCALHOST") << QByteArray("LOCALHOST") << own << name << true;
  QTest::newRow("localhost, reverse other")
      << QByteArray("localhost") << own << name << false;
  QTest::newRow("Localhost, reverse other")
      << QByteArray("Localhost") << own << name << false;
  QTest::newRow("localhost, reverse localhost")
      << QByteArray("localhost") << own << QByteArray("localhost") << true;
  QTest::newRow("Localhost, reverse localhost")
      << QByteArray("Localhost") << own << QByteArray("localhost") << false;
  QTest::newRow("space before loopback")
      << QByteArray(" 127.0.0.1") << own << name << false;
  QTest::newRow("space after loopback")
      << QByteArray("127.0.0.1 ") << own << name << false;
  QTest::newRow("space after own address") << own + ' ' << own << name << false;
  QTest::newRow("another address of this machine")
      << QByteArray("192.168.0.7") << own << name << false;
  QTest::newRow("fallback as reverse name, host an address")
      << QByteArray("10.9.9.9") << own << kFallback << false;
  QTest::newRow("fallback as reverse name and as host")
      << kFallback << own << kFallback << true;
  QTest::newRow("fallback as host only") << kFallback << own << name << false;
  QTest::newRow("empty host, empty reverse name")
      << QByteArray("") << own << QByteArray("") << true;
  QTest::newRow("empty host, reverse name")
      << QByteArray("") << own << name << false;
}

void TestWin32::isLocalHostText() {
  QFETCH(QByteArray, host);
  QFETCH(QByteArray, own);
  QFETCH(QByteArray, reverse);
  QFETCH(bool, local);
  QCOMPARE(IsLocalHostText(host.toStdString(), own.toStdString(),
                           reverse.toStdString()),
           local);
}

// ---- Winsock ---------------------------------------------------------------

void TestWin32::winsockCountsStarts() {
  QVERIFY(winsock::WSACleanup() != 0); // nothing started
  QCOMPARE(winsock::StartCount(), 0);
  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  QCOMPARE(winsock::WSAStartup(0x0101), 0);
  QCOMPARE(winsock::StartCount(), 2);

  winsock::SetStartupFailureForTesting(true);
  QVERIFY(winsock::WSAStartup(0x0202) != 0);
  QCOMPARE(winsock::StartCount(), 2);
  winsock::SetStartupFailureForTesting(false);

  QCOMPARE(winsock::WSACleanup(), 0);
  QCOMPARE(winsock::WSACleanup(), 0);
  QCOMPARE(winsock::StartCount(), 0);
  QVERIFY(winsock::WSACleanup() != 0);
  QCOMPARE(winsock::StartCount(), 0);
}

// As with Winsock, a name call before the start fails: a rule that calls in
// the wrong order shows it on Linux too.
void TestWin32::winsockNameCallsNeedAStart() {
  char name[255] = {};
  QCOMPARE(winsock::gethostname(name, 255), -1);
  QVERIFY(!winsock::gethostbyname("localhost"));
  const auto a = static_cast<in_addr_t>(winsock::inet_addr("127.0.0.1"));
  QVERIFY(
      !winsock::gethostbyaddr(reinterpret_cast<const char *>(&a), 4, AF_INET));

  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  auto stop = qScopeGuard([] { winsock::WSACleanup(); });
  QVERIFY(winsock::gethostbyname("localhost"));
  QVERIFY(
      winsock::gethostbyaddr(reinterpret_cast<const char *>(&a), 4, AF_INET));
}

void TestWin32::winsockHostNameOverride() {
  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  auto stop = qScopeGuard([] { winsock::WSACleanup(); });
  char name[255];

  winsock::SetHostNameForTesting("no-such-host.invalid");
  std::memset(name, 'x', sizeof name);
  QCOMPARE(winsock::gethostname(name, 255), 0);
  QCOMPARE(QByteArray(name), QByteArray("no-such-host.invalid"));
  // The name and its zero must fit.
  QCOMPARE(winsock::gethostname(name, 20), -1);

  winsock::SetHostNameForTesting(nullptr);
  QCOMPARE(winsock::gethostname(name, 255), 0);
  QCOMPARE(QByteArray(name), OwnHostName());
}

void TestWin32::getLocalAddressMatchesResolver() {
  const QByteArray expected = FirstAddressOf(OwnHostName());
  QVERIFY2(!expected.isEmpty(), "this machine's name does not resolve");
  QVERIFY(AllAddressesOf(OwnHostName()).contains(expected));

  QCOMPARE(Q(GetLocalAddress()), expected);
  QCOMPARE(winsock::StartCount(), 0);
  QCOMPARE(winsock::LastRequestedVersion(), 0x0002); // 2.0
}

void TestWin32::getLocalAddressThrowsForUnresolvableName() {
  QVERIFY(FirstAddressOf("no-such-host.invalid").isEmpty());
  // A start of our own: a cleanup too many would take it away.
  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  auto stop = qScopeGuard([] { winsock::WSACleanup(); });

  winsock::SetHostNameForTesting("no-such-host.invalid");
  QByteArray message;
  try {
    GetLocalAddress();
    QFAIL("no exception");
  } catch (const Exception &e) {
    message = Q(e.Message());
  }
  QCOMPARE(message, kNoAddress);
  QCOMPARE(winsock::StartCount(), 1);
}

void TestWin32::resolveHostName_data() {
  QTest::addColumn<QByteArray>("address");
  QTest::addColumn<QByteArray>("expected");

  QTest::newRow("loopback")
      << QByteArray("127.0.0.1") << ReverseNameOf("127.0.0.1");
  const QByteArray own = FirstAddressOf(OwnHostName());
  if (!own.isEmpty())
    QTest::newRow("own address") << own << ReverseNameOf(own);
  // An address set aside for documentation: no name anywhere.
  QTest::newRow("unknown address")
      << QByteArray("192.0.2.1")
      << (ReverseNameOf("192.0.2.1").isNull() ? kFallback : QByteArray());
  QTest::newRow("not an address")
      << QByteArray("no-such-host.invalid")
      << (ReverseNameOf("no-such-host.invalid").isNull()
              ? kFallback
              : ReverseNameOf("no-such-host.invalid"));
}

void TestWin32::resolveHostName() {
  QFETCH(QByteArray, address);
  QFETCH(QByteArray, expected);
  if (expected.isEmpty())
    QSKIP("this machine's resolver knows a name for a documentation address");
  QCOMPARE(Q(ResolveHostName(address.toStdString())), expected);
  QCOMPARE(winsock::StartCount(), 0);
  QCOMPARE(winsock::LastRequestedVersion(), 0x0101); // 1.1
}

void TestWin32::resolveHostNameWithoutWinsock() {
  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  auto stop = qScopeGuard([] { winsock::WSACleanup(); });
  winsock::SetStartupFailureForTesting(true);
  QCOMPARE(Q(ResolveHostName("127.0.0.1")), QByteArray());
  // No cleanup for the start that failed: ours is still there.
  QCOMPARE(winsock::StartCount(), 1);
}

// ---- Windows ---------------------------------------------------------------

void TestWin32::findWindow_data() {
  QTest::addColumn<QByteArray>("netWmName"); // null: not set
  QTest::addColumn<QByteArray>("wmName");
  QTest::addColumn<bool>("framed"); // inside a frame, as a window manager does
  QTest::addColumn<bool>("found");

  const QByteArray none, s = "Servidor";
  QTest::newRow("both titles") << s << s << false << true;
  QTest::newRow("_NET_WM_NAME only") << s << none << false << true;
  QTest::newRow("WM_NAME only") << none << s << false << true;
  QTest::newRow("_NET_WM_NAME wins over WM_NAME")
      << QByteArray("Outro") << s << false << false;
  QTest::newRow("WM_NAME differs") << s << QByteArray("Outro") << false << true;
  QTest::newRow("inside a frame") << s << s << true << true;
  QTest::newRow("lower case")
      << QByteArray("servidor") << QByteArray("servidor") << false << false;
  QTest::newRow("trailing space")
      << QByteArray("Servidor ") << QByteArray("Servidor ") << false << false;
  QTest::newRow("prefix") << QByteArray("Servido") << QByteArray("Servido")
                          << false << false;
  QTest::newRow("longer") << QByteArray("Servidor2") << QByteArray("Servidor2")
                          << false << false;
  QTest::newRow("no title") << none << none << false << false;
}

void TestWin32::findWindow() {
  QFETCH(QByteArray, netWmName);
  QFETCH(QByteArray, wmName);
  QFETCH(bool, framed);
  QFETCH(bool, found);

  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
  TestWindows windows;
  QVERIFY(windows.isOpen());
  windows.create("Outro", "Outro");
  const HWND frame = framed ? windows.create({}, {}) : 0;
  const HWND w = windows.create(netWmName, wmName, frame);
  // Others on the display, before and after ours.
  windows.create("Outro", "Outro");

  QCOMPARE(FindWindowA(nullptr, "Servidor"), found ? w : HWND(0));
  // Only a search by title is known.
  QCOMPARE(FindWindowA("Servidor", "Servidor"), HWND(0));
}

void TestWin32::withoutDisplay_data() {
  QTest::addColumn<QByteArray>("display");
  QTest::newRow("DISPLAY not set") << QByteArray();
  QTest::newRow("no X server there") << UnusedDisplay(470);
}

void TestWin32::withoutDisplay() {
  QFETCH(QByteArray, display);

  TestWindows windows;
  const HWND w = windows.create("Servidor", "Servidor");
  QCOMPARE(FindWindowA(nullptr, "Servidor"), w);

  DisplayOverride override(display);
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
  QVERIFY(!PostMessageA(w, WM_CLOSE, 0, 0));
  QVERIFY(!windows.waitForCloseRequest(w, 100));

  QProcess *p = startServidor({}, QProcessEnvironment::systemEnvironment());
  QVERIFY(p->waitForFinished(2000));
  QCOMPARE(p->exitStatus(), QProcess::NormalExit);
  QCOMPARE(p->exitCode(), 1);
}

void TestWin32::postMessageSendsCloseRequest() {
  TestWindows windows;
  QVERIFY(windows.isOpen());
  const HWND w = windows.create("Servidor", "Servidor");

  QVERIFY(PostMessageA(w, WM_CLOSE, 0, 0));
  QVERIFY(windows.waitForCloseRequest(w, 2000));

  QVERIFY(!PostMessageA(w, 0x0012, 0, 0)); // a message not known here
  QVERIFY(!windows.waitForCloseRequest(w, 100));
  QVERIFY(!PostMessageA(0, WM_CLOSE, 0, 0));
  windows.destroy(w);
  QVERIFY(!PostMessageA(w, WM_CLOSE, 0, 0));
}

void TestWin32::closeLocalServerClosesOnlyServidor() {
  QProcess *servidor = startServidor();
  QProcess *outro = startServidor({"--title", "Outro"});
  QVERIFY(WaitForWindow("Servidor", 5000));
  QVERIFY(WaitForWindow("Outro", 5000));

  QElapsedTimer t;
  t.start();
  CloseLocalServer();
  const qint64 ms = t.elapsed();
  QVERIFY2(ms >= 3000 && ms < 4500, qPrintable(QString::number(ms)));

  QVERIFY(servidor->waitForFinished(1000));
  QCOMPARE(servidor->exitStatus(), QProcess::NormalExit);
  QCOMPARE(servidor->exitCode(), 0);
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
  QCOMPARE(outro->state(), QProcess::Running);
  QVERIFY(FindWindowA(nullptr, "Outro"));
}

void TestWin32::closeLocalServerWithoutServidor_data() {
  QTest::addColumn<QString>("title"); // empty: no program at all
  QTest::newRow("nothing running") << QString();
  QTest::newRow("servidor") << QString("servidor");
  QTest::newRow("Outro") << QString("Outro");
}

void TestWin32::closeLocalServerWithoutServidor() {
  QFETCH(QString, title);
  QProcess *other = nullptr;
  if (!title.isEmpty()) {
    other = startServidor({"--title", title});
    QVERIFY(WaitForWindow(title.toUtf8().constData(), 5000));
  }
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));

  QElapsedTimer t;
  t.start();
  CloseLocalServer();
  QVERIFY2(t.elapsed() < 200, qPrintable(QString::number(t.elapsed())));

  if (other) {
    QVERIFY(!other->waitForFinished(300));
    QCOMPARE(other->state(), QProcess::Running);
  }
}

// The stand-in must not outlive its X server: a test session that ends
// leaves none behind.
void TestWin32::servidorEndsWithXServer() {
  QProcess *xvfb = nullptr;
  QByteArray display;
  for (int attempt = 0; attempt < 5 && !display.size(); ++attempt) {
    const QByteArray candidate = UnusedDisplay(420 + 7 * attempt);
    auto p = std::make_unique<QProcess>();
    p->start("Xvfb", {QString(candidate), "-ac", "-nolisten", "tcp"});
    if (!p->waitForStarted(3000))
      QSKIP("Xvfb is not installed");
    const QString socket = "/tmp/.X11-unix/X" + candidate.mid(1);
    QElapsedTimer t;
    t.start();
    while (p->state() == QProcess::Running && !QFile::exists(socket) &&
           t.elapsed() < 5000)
      p->waitForFinished(50);
    if (p->state() == QProcess::Running && QFile::exists(socket)) {
      display = candidate;
      xvfb = p.get();
    }
    processes_.push_back(std::move(p));
  }
  QVERIFY2(xvfb, "no Xvfb of our own");

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString(display));
  env.remove("XAUTHORITY");
  QProcess *servidor = startServidor({}, env);
  {
    DisplayOverride override(display);
    QVERIFY(WaitForWindow("Servidor", 5000));
  }
  xvfb->terminate();
  QVERIFY(xvfb->waitForFinished(3000));
  QVERIFY(servidor->waitForFinished(3000));
  QCOMPARE(servidor->exitStatus(), QProcess::NormalExit);
  QVERIFY(servidor->exitCode() != 0);
}

// ---- Starting the server
// -----------------------------------------------------

void TestWin32::winExecFailures_data() {
  QTest::addColumn<QByteArray>("cmdLine");
  QTest::addColumn<QByteArray>("file"); // written to Brenix/<file> first
  QTest::addColumn<bool>("executable");
  QTest::addColumn<unsigned>("code");

  const QByteArray exe = "C:\\Brenix\\Servidor.exe";
  QTest::newRow("file not found") << exe << QByteArray() << false << 2u;
  QTest::newRow("path not found")
      << QByteArray("C:\\Nada\\Servidor.exe") << QByteArray() << false << 3u;
  QTest::newRow("not executable")
      << exe << QByteArray("Servidor.exe") << false << 5u;
  QTest::newRow("a folder")
      << QByteArray("C:\\Brenix") << QByteArray() << false << 5u;
  QTest::newRow("not a program")
      << exe << QByteArray("Servidor.exe") << true << 11u;
}

void TestWin32::winExecFailures() {
  QFETCH(QByteArray, cmdLine);
  QFETCH(QByteArray, file);
  QFETCH(bool, executable);
  QFETCH(unsigned, code);

  TempDriveC drive;
  if (!file.isEmpty()) {
    drive.write(file, QByteArray("MZ\x90\0 not an ELF program", 24));
    QFile::setPermissions(drive.path(file),
                          executable ? QFile::ReadOwner | QFile::WriteOwner |
                                           QFile::ExeOwner
                                     : QFile::ReadOwner | QFile::WriteOwner);
  }
  QCOMPARE(WinExec(cmdLine.constData(), SW_HIDE), code);
}

void TestWin32::winExecStartsDetachedProgram() {
  TempDriveC drive;
  installServidor(drive);
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));

  QVERIFY(WinExec("C:\\Brenix\\Servidor.exe", SW_HIDE) > 31);
  const HWND w = WaitForWindow("Servidor", 5000);
  QVERIFY(w);
  const pid_t pid = static_cast<pid_t>(WindowPid(w));
  QVERIFY(pid > 0);
  spawned_.push_back(pid);

  const QString proc = QString("/proc/%1/").arg(pid);
  QFile cmdline(proc + "cmdline");
  QVERIFY(cmdline.open(QIODevice::ReadOnly));
  // The mapped path and no argument.
  QCOMPARE(cmdline.readAll(),
           QFile::encodeName(drive.path("Servidor.exe")) + '\0');
  for (const char *fd : {"fd/0", "fd/1", "fd/2"})
    QCOMPARE(QFile::symLinkTarget(proc + fd), QString("/dev/null"));
  QCOMPARE(QFile::symLinkTarget(proc + "cwd"),
           QFileInfo(QDir::currentPath()).canonicalFilePath());

  // Nobody waits for it, and still it does not stay behind as a zombie.
  QVERIFY(PostMessageA(w, WM_CLOSE, 0, 0));
  QVERIFY(WaitUntilGone(pid, 3000));
}

void TestWin32::startLocalServer() {
  TempDriveC drive;
  installServidor(drive);
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));

  StartLocalServer();
  const HWND w = WaitForWindow("Servidor", 5000);
  QVERIFY(w);
  const pid_t pid = static_cast<pid_t>(WindowPid(w));
  QVERIFY(pid > 0);
  spawned_.push_back(pid);

  QVERIFY(PostMessageA(w, WM_CLOSE, 0, 0));
  QVERIFY(WaitUntilGone(pid, 3000));
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
}

void TestWin32::startLocalServerWithoutProgram() {
  TempDriveC drive;
  StartLocalServer();
  QTest::qWait(500);
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
}

QTEST_GUILESS_MAIN(TestWin32)
#include "tst_win32.moc"
