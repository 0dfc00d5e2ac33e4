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

#include <functional>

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

// Bytes are Windows-1252, one per accented letter (0xE1 is á, 0xE3 is ã), so the text must not
// pass through a UTF-8 conversion. ResolveHostName gives it for an address without a name.
const QByteArray kFallback = "Host inv\xE1lido ou n\xE3o encontrado";
// Message of the exception that GetLocalAddress throws, in the same single-byte encoding.
const QByteArray kNoAddress =
    "N\xE3o foi poss\xEDvel determinar o endere\xE7o desta m\xE1quina.";

// Copies byte by byte without decoding, so a comparison also catches a text that came back in the
// wrong encoding.
QByteArray Q(const AnsiString &s) { return QByteArray::fromStdString(s); }

// With `fault` made after a start of the test's own, GetLocalAddress fails
// with its message and leaves that start in place: a cleanup too many would
// take it away.
void ExpectNoLocalAddress(const std::function<void()> &fault) {
  // Must come before fault(): one of the faults makes WSAStartup itself fail, and would then hit
  // this start as well.
  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  // QCOMPARE and QFAIL leave the function early; the guard still takes the start back, so the next
  // test finds the count at 0.
  auto stop = qScopeGuard([] { winsock::WSACleanup(); });
  fault();
  QByteArray message;
  try {
    GetLocalAddress();
    QFAIL("no exception");
  } catch (const Exception &e) {
    message = Q(e.Message());
  }
  QCOMPARE(message, kNoAddress);
  // One means balanced. If GetLocalAddress started Winsock and forgot the cleanup, this would be
  // 2; if it cleaned up after a start that failed, it would be 0.
  QCOMPARE(winsock::StartCount(), 1);
}

// Signal 0 sends nothing and just tests for the process. A failure such as EPERM still means that
// it exists; ESRCH alone means that it does not.
bool Exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// True when the process is gone entirely: ended and reaped (a zombie still
// exists for kill()).
bool WaitUntilGone(pid_t pid, int timeoutMs) {
  // Polls, since waitpid() works for own children only and WinExec's programs are not ours to wait
  // for. The process is looked at before the clock, so one that is already gone gives true even
  // with a timeout of 0.
  QElapsedTimer t;
  t.start();
  while (Exists(pid)) {
    if (t.elapsed() > timeoutMs)
      return false;
    QThread::msleep(20);
  }
  return true;
}

// This machine's first IPv4 address as the resolver tool gives it.
QByteArray OwnAddress() {
  // value(0) gives an empty array when the name has no address, so callers must test isEmpty()
  // before they use the result.
  return GetentHostV4(KernelHostName()).addresses.value(0);
}

// Restores $DISPLAY when it goes out of scope.
class DisplayOverride {
public:
  // A null value removes the variable, while an empty one would set it to an empty text. The old
  // state is read in the initializers, before the body changes it.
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
  // Kept apart from old_, because a variable that was not set and one set to an empty text must be
  // restored differently.
  bool had_;
  QByteArray old_;
};

// A display number no X server answers on.
QByteArray UnusedDisplay(int from) {
  // Both traces of a server count, its socket and its lock file. From 470, with X470 present and
  // nothing for 471, the result is ":471". Nothing reserves the number: another server can take it
  // after the return.
  for (int n = from;; ++n)
    if (!QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) &&
        !QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
      return ":" + QByteArray::number(n);
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each data row, so
// log_, processes_ and spawned_ start fresh for a row. The tests compare absolute Winsock start
// counts, so a test must leave the count at 0 for the next one.
class TestWin32 : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void formatIPv4_data();
  void formatIPv4();
  void isLocalHostText_data();
  void isLocalHostText();

  void winsockCountsStarts();
  void winsockNameCallsNeedAStart();
  void winsockHostNameOverride();
  void winsockHostByName_data();
  void winsockHostByName();
  void winsockHostByAddress();
  void getLocalAddressMatchesResolver();
  void getLocalAddressThrowsForUnresolvableName();
  void getLocalAddressWithoutWinsock();
  void resolveHostName_data();
  void resolveHostName();
  void resolveHostNameWithoutWinsock();

  void findWindow_data();
  void findWindow();
  void withoutDisplay_data();
  void withoutDisplay();
  void postMessageSendsCloseRequest();
  void closeLocalServer_data();
  void closeLocalServer();
  void servidorEndsWithXServer();

  void winExecFailures_data();
  void winExecFailures();
  void winExecStartsDetachedProgram();
  void startLocalServer();
  void startLocalServerWithoutProgram_data();
  void startLocalServerWithoutProgram();

private:
  // The stand-in, started by the test: running and recorded in log_ when
  // this returns; nullptr when it did not start.
  QProcess *startServidor(const QStringList &args = {},
                          const QProcessEnvironment &env =
                              QProcessEnvironment::systemEnvironment());
  // A drive C: whose Servidor.exe is the stand-in.
  void installServidor(const TempDriveC &drive);

  std::unique_ptr<ServidorLog> log_;
  // Owned through pointers so that the QProcess objects stay where they are when the vector grows.
  // What startServidor returned is valid until cleanup() clears the list.
  std::vector<std::unique_ptr<QProcess>> processes_;
  std::vector<pid_t> spawned_; // started by WinExec, not ours to wait for
};

void TestWin32::initTestCase() {
  QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"),
           "run under an X server (xvfb-run -a)");
  QVERIFY(QFile::exists(SERVIDOR_BINARY));
  // The counts expected later (0, 1, 2) are absolute and hold only if nothing has started Winsock
  // before the first test.
  QCOMPARE(winsock::StartCount(), 0);
}

void TestWin32::init() { log_ = std::make_unique<ServidorLog>(); }

// Runs after a failed test too, which is why the test hooks are reset here and not just at the end
// of the tests that set them. The programs are ended before log_ goes, since they write to the
// log.
void TestWin32::cleanup() {
  winsock::SetStartupFailureForTesting(false);
  winsock::SetHostNameForTesting(nullptr);
  for (auto &p : processes_) {
    if (p->state() != QProcess::NotRunning) {
      p->kill();
      // Waiting after the kill reaps the child; otherwise it could still hold a window titled
      // "Servidor" when the next row searches for one.
      p->waitForFinished(kLongWait);
    }
  }
  processes_.clear();
  for (pid_t pid : spawned_) {
    ::kill(pid, SIGKILL);
    // These are not children of the test, so their end is awaited by polling. For a pid that has
    // already gone, the kill fails without harm and this returns at once.
    WaitUntilGone(pid, kLongWait);
  }
  spawned_.clear();
  log_.reset();
}

QProcess *TestWin32::startServidor(const QStringList &args,
                                   const QProcessEnvironment &env) {
  auto p = std::make_unique<QProcess>();
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedChannels);
  p->start(SERVIDOR_BINARY, args);
  const bool started =
      p->waitForStarted(kLongWait) && log_->waitForStartOf(p->processId());
  // Stored even when the start failed, so that cleanup() ends a program that runs but did not
  // report in time.
  processes_.push_back(std::move(p));
  return started ? processes_.back().get() : nullptr;
}

void TestWin32::installServidor(const TempDriveC &drive) {
  // QVERIFY returns from this helper only. When the link fails, the test is marked as failed but
  // the caller goes on.
  QVERIFY(QFile::link(SERVIDOR_BINARY, drive.path("Servidor.exe")));
}

// ---- Rules -----------------------------------------------------------------

void TestWin32::formatIPv4_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QByteArray>("text");
  // The length is given because the address holds zero bytes: without it the array would end after
  // 0x7F.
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
  // Counts by itself in capitals only. The rows below show that "localhost" is local just when the
  // reverse name is exactly that, and "Localhost" not even then.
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
  // The function sees three texts and no network interfaces, so a second address of the same
  // machine does not match.
  QTest::newRow("another address of this machine")
      << QByteArray("192.168.0.7") << own << name << false;
  QTest::newRow("fallback as reverse name, host an address")
      << QByteArray("10.9.9.9") << own << kFallback << false;
  // The fallback text gets no special treatment: if it stands on both sides, plain equality makes
  // the host local.
  QTest::newRow("fallback as reverse name and as host")
      << kFallback << own << kFallback << true;
  QTest::newRow("fallback as host only") << kFallback << own << name << false;
  // Equality again. It matters because ResolveHostName gives an empty text when Winsock cannot
  // start, and an empty host then counts as local.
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
  // A cleanup without a start must fail and leave the count at 0; a count below zero would swallow
  // the next start.
  QVERIFY(winsock::WSACleanup() != 0); // nothing started
  QCOMPARE(winsock::StartCount(), 0);
  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  // A start with another version counts like the first, so two cleanups are needed to get back to
  // 0.
  QCOMPARE(winsock::WSAStartup(0x0101), 0);
  QCOMPARE(winsock::StartCount(), 2);

  winsock::SetStartupFailureForTesting(true);
  // A failed start adds nothing to the count, so its caller must not clean up: here that would
  // take away one of the two good starts.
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
  // Needs no start. The value is in network order, so its bytes in memory are 7F 00 00 01, which
  // is what gethostbyaddr reads through the pointer.
  const auto a = static_cast<in_addr_t>(winsock::inet_addr("127.0.0.1"));
  QVERIFY(
      !winsock::gethostbyaddr(reinterpret_cast<const char *>(&a), 4, AF_INET));

  // The same calls again, now with a start: this shows that the failures above came from the
  // missing start and not from the resolver.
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

  // The name has 20 characters and needs 21 bytes with its zero, so the buffer size of 20 further
  // down is short by exactly one.
  winsock::SetHostNameForTesting("no-such-host.invalid");
  // Filled with a letter so that the zero after the name must come from gethostname and cannot be
  // left over in the buffer.
  std::memset(name, 'x', sizeof name);
  QCOMPARE(winsock::gethostname(name, 255), 0);
  QCOMPARE(QByteArray(name), QByteArray("no-such-host.invalid"));
  // The name and its zero must fit.
  QCOMPARE(winsock::gethostname(name, 20), -1);

  // A null pointer ends the override, and the kernel's own name is seen again.
  winsock::SetHostNameForTesting(nullptr);
  QCOMPARE(winsock::gethostname(name, 255), 0);
  QCOMPARE(QByteArray(name), KernelHostName());
}

void TestWin32::winsockHostByName_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::newRow("localhost") << QByteArray("localhost");
  QTest::newRow("this machine") << KernelHostName();
  QTest::newRow("unknown") << QByteArray("no-such-host.invalid");
}

// The entry as Winsock gives it: the canonical name, the IPv4 addresses in
// the resolver's order, no aliases.
void TestWin32::winsockHostByName() {
  QFETCH(QByteArray, name);
  // The expectation comes from the getent tool on the same machine, so the test holds for whatever
  // hosts file or name server is set up here.
  const GetentHost expected = GetentHostV4(name);
  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  auto stop = qScopeGuard([] { winsock::WSACleanup(); });

  const hostent *e = winsock::gethostbyname(name.constData());
  // A name without an IPv4 address must give a null pointer, not an entry with an empty list.
  if (expected.addresses.isEmpty()) {
    QVERIFY(!e);
    return;
  }
  QVERIFY(e);
  QCOMPARE(QByteArray(e->h_name), expected.canonicalName);
  // The alias list must exist and end at once: a caller that walks it to the null pointer would
  // crash on a missing list.
  QVERIFY(e->h_aliases && !e->h_aliases[0]);
  QCOMPARE(e->h_addrtype, AF_INET);
  QCOMPARE(e->h_length, 4);
  QList<QByteArray> addresses;
  // The list ends with a null pointer. Its entries point to four raw bytes, not to text, hence the
  // conversion before the comparison.
  for (char **a = e->h_addr_list; *a; ++a) {
    char text[INET_ADDRSTRLEN];
    addresses << inet_ntop(AF_INET, *a, text, sizeof text);
  }
  QCOMPARE(addresses, expected.addresses);
}

void TestWin32::winsockHostByAddress() {
  QCOMPARE(winsock::WSAStartup(0x0202), 0);
  auto stop = qScopeGuard([] { winsock::WSACleanup(); });
  const auto a = static_cast<in_addr_t>(winsock::inet_addr("127.0.0.1"));
  const hostent *e =
      winsock::gethostbyaddr(reinterpret_cast<const char *>(&a), 4, AF_INET);
  QVERIFY(e);
  QCOMPARE(QByteArray(e->h_name), GetentNameOf("127.0.0.1"));
  QCOMPARE(e->h_length, 4);
  // Exactly one address, the one that was asked for, then the null pointer that ends the list.
  QVERIFY(e->h_addr_list[0] && !e->h_addr_list[1]);
  QCOMPARE(std::memcmp(e->h_addr_list[0], &a, 4), 0);
  // Only IPv4 is known.
  QVERIFY(
      !winsock::gethostbyaddr(reinterpret_cast<const char *>(&a), 4, AF_INET6));
  QVERIFY(
      !winsock::gethostbyaddr(reinterpret_cast<const char *>(&a), 3, AF_INET));
}

void TestWin32::getLocalAddressMatchesResolver() {
  const QByteArray expected = OwnAddress();
  QVERIFY2(!expected.isEmpty(), "this machine's name does not resolve");

  QCOMPARE(Q(GetLocalAddress()), expected);
  // GetLocalAddress took back its own start.
  QCOMPARE(winsock::StartCount(), 0);
  // The version word has the major number in its low byte and the minor one in its high byte, so
  // 0x0002 is 2.0 and not 0.2.
  QCOMPARE(winsock::LastRequestedVersion(), 0x0002); // 2.0
}

void TestWin32::getLocalAddressThrowsForUnresolvableName() {
  // Makes sure that the fault is one on this machine: with a resolver that answers for unknown
  // names, GetLocalAddress would rightly succeed.
  QVERIFY(GetentHostV4("no-such-host.invalid").addresses.isEmpty());
  ExpectNoLocalAddress(
      [] { winsock::SetHostNameForTesting("no-such-host.invalid"); });
}

// A start that fails is not cleaned up: the cleanup would end another's.
void TestWin32::getLocalAddressWithoutWinsock() {
  // The hook is set after the helper's own start, so it is the start inside GetLocalAddress that
  // fails.
  ExpectNoLocalAddress([] { winsock::SetStartupFailureForTesting(true); });
}

void TestWin32::resolveHostName_data() {
  QTest::addColumn<QByteArray>("address");
  QTest::addColumn<QByteArray>("expected");

  QTest::newRow("loopback")
      << QByteArray("127.0.0.1") << GetentNameOf("127.0.0.1");
  const QByteArray own = OwnAddress();
  // Without an address of its own the machine gets no such row; getLocalAddressMatchesResolver
  // reports that case.
  if (!own.isEmpty())
    QTest::newRow("own address") << own << GetentNameOf(own);
  // An address set aside for documentation: no name anywhere.
  QTest::newRow("unknown address")
      << QByteArray("192.0.2.1")
      << (GetentNameOf("192.0.2.1").isNull() ? kFallback : QByteArray());
  // Text that is no address converts to 255.255.255.255.
  QTest::newRow("not an address") << QByteArray("no-such-host.invalid")
                                  << (GetentNameOf("255.255.255.255").isNull()
                                          ? kFallback
                                          : GetentNameOf("255.255.255.255"));
}

void TestWin32::resolveHostName() {
  QFETCH(QByteArray, address);
  QFETCH(QByteArray, expected);
  // The data function leaves the expectation empty when the resolver has a name for the
  // documentation address; the fallback cannot be tested with it then.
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
  // A failed start gives an empty text here, neither the fallback nor an exception, unlike
  // GetLocalAddress, which throws.
  QCOMPARE(Q(ResolveHostName("127.0.0.1")), QByteArray());
  // No cleanup for the start that failed: ours is still there.
  QCOMPARE(winsock::StartCount(), 1);
}

// ---- Windows ---------------------------------------------------------------

namespace {

// Where the test puts the titled window.
enum Place {
  NoWindow,
  TopLevel,
  InFrame,       // reparented into an untitled frame, with WM_STATE
  InApplication, // inside an application's titled window
  InUntitled,    // inside an untitled window, no WM_STATE
  InFrameInside, // inside an application's window that a frame holds
};

} // namespace

void TestWin32::findWindow_data() {
  QTest::addColumn<QByteArray>("netWmName"); // UTF-8; null: not set
  QTest::addColumn<QByteArray>("wmName");    // null: not set
  QTest::addColumn<QByteArray>("wmNameType");
  QTest::addColumn<int>("place");
  QTest::addColumn<QByteArray>("search"); // Windows-1252
  QTest::addColumn<bool>("found");

  // none stays a null array, which stands for a property that is not set; an empty title would be
  // something else.
  const QByteArray none, s = "Servidor", string = "STRING";
  QTest::newRow("no window") << s << s << string << int(NoWindow) << s << false;
  QTest::newRow("Servidor") << s << s << string << int(TopLevel) << s << true;
  // The system compares titles with letter case ignored.
  QTest::newRow("SERVIDOR") << QByteArray("SERVIDOR") << QByteArray("SERVIDOR")
                            << string << int(TopLevel) << s << true;
  QTest::newRow("servidor") << QByteArray("servidor") << QByteArray("servidor")
                            << string << int(TopLevel) << s << true;
  QTest::newRow("_NET_WM_NAME only")
      << QByteArray("SERVIDOR") << none << string << int(TopLevel) << s << true;
  QTest::newRow("WM_NAME only")
      << none << QByteArray("SERVIDOR") << string << int(TopLevel) << s << true;
  // When both properties are set, WM_NAME is not consulted, not even if it alone would match.
  QTest::newRow("_NET_WM_NAME wins over WM_NAME")
      << QByteArray("Outro") << s << string << int(TopLevel) << s << false;
  QTest::newRow("WM_NAME differs")
      << s << QByteArray("Outro") << string << int(TopLevel) << s << true;
  QTest::newRow("trailing space")
      << QByteArray("Servidor ") << QByteArray("Servidor ") << string
      << int(TopLevel) << s << false;
  QTest::newRow("prefix") << QByteArray("Servido") << QByteArray("Servido")
                          << string << int(TopLevel) << s << false;
  QTest::newRow("longer") << QByteArray("Servidor2") << QByteArray("Servidor2")
                          << string << int(TopLevel) << s << false;
  QTest::newRow("no title")
      << none << none << string << int(TopLevel) << s << false;

  // Accented letters by Windows-1252's rules, whatever the title's encoding.
  QTest::newRow("accents, _NET_WM_NAME in UTF-8")
      << QByteArray("A\xC3\x87\xC3\x83O \xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8")
      << none << string << int(TopLevel)
      << QByteArray("a\xE7\xE3o \x9A\x9C\x9E\xFF") << true;
  // In a STRING property a letter is one Latin-1 byte: 0xC3 is Ã, and 0xE3 in the search text is
  // ã, the same letter in lower case.
  QTest::newRow("accents, WM_NAME in Latin-1")
      << none << QByteArray("SERVID\xC3O") << string << int(TopLevel)
      << QByteArray("servid\xE3o") << true;
  // The escape sequence switches the upper half to ISO 8859-2, where 0xA9 is Š. Read as Latin-1 it
  // would be ©, which does not match 0x9A, the š of Windows-1252.
  QTest::newRow("accents, WM_NAME as compound text")
      << none << QByteArray("SERVIDOR \x1B\x2D\x42\xA9") // ISO 8859-2's Š
      << QByteArray("COMPOUND_TEXT") << int(TopLevel)
      << QByteArray("servidor \x9A") << true;
  // Case is ignored but accents are not: 0xE3 is ã and 0xE1 is á.
  QTest::newRow("other letter")
      << QByteArray("A\xC3\x87\xC3\x83O") << none << string << int(TopLevel)
      << QByteArray("a\xE7\xE1o") << false;
  // No character of the code page stands for U+014D; '?' is not it.
  QTest::newRow("letter outside the code page")
      << QByteArray("Servid\xC5\x8Dr") << none << string << int(TopLevel)
      << QByteArray("Servid?r") << false;

  // Only top-level windows count; under a window manager, a client window
  // inside its frame is one.
  QTest::newRow("inside a frame")
      << s << s << string << int(InFrame) << s << true;
  QTest::newRow("SERVIDOR inside a frame")
      << QByteArray("SERVIDOR") << none << string << int(InFrame) << s << true;
  QTest::newRow("inside an application's window")
      << s << s << string << int(InApplication) << s << false;
  // An untitled parent alone does not make a frame; the difference from the framed rows is
  // WM_STATE on the window inside.
  QTest::newRow("inside an untitled window")
      << s << s << string << int(InUntitled) << s << false;
  // The titled window lies one level below the framed client. A search that went on down past the
  // application's window would wrongly find it.
  QTest::newRow("inside a framed application's window")
      << s << s << string << int(InFrameInside) << s << false;
}

void TestWin32::findWindow() {
  QFETCH(QByteArray, netWmName);
  QFETCH(QByteArray, wmName);
  QFETCH(QByteArray, wmNameType);
  QFETCH(int, place);
  QFETCH(QByteArray, search);
  QFETCH(bool, found);

  // Rules out a matching window left on the display by something else, which would make the result
  // below meaningless.
  QCOMPARE(FindWindowA(nullptr, search.constData()), HWND(0));
  TestWindows windows;
  QVERIFY(windows.isOpen());
  windows.create("Outro", "Outro");
  HWND w = 0;
  switch (place) {
  case NoWindow:
    break;
  case TopLevel:
    w = windows.create(netWmName, wmName, 0, wmNameType.constData());
    break;
  case InFrame:
    w = windows.create(netWmName, wmName, 0, wmNameType.constData());
    // The second create() makes the untitled frame, and frame() then moves the finished window
    // into it.
    windows.frame(w, windows.create({}, {}));
    break;
  case InApplication:
    w = windows.create(netWmName, wmName,
                       windows.create("Aplicativo", "Aplicativo"),
                       wmNameType.constData());
    break;
  case InUntitled:
    w = windows.create(netWmName, wmName, windows.create({}, {}),
                       wmNameType.constData());
    break;
  case InFrameInside: {
    const HWND application = windows.create("Aplicativo", "Aplicativo");
    // The application gets its frame first, and the titled window is then created inside the
    // application, not inside the frame.
    windows.frame(application, windows.create({}, {}));
    w = windows.create(netWmName, wmName, application, wmNameType.constData());
    break;
  }
  }
  // Others on the display, before and after ours.
  windows.create("Outro", "Outro");

  // The result must be the titled window itself, not the frame or the application around it.
  QCOMPARE(FindWindowA(nullptr, search.constData()), found ? w : HWND(0));
  // Only a search by title is known.
  QCOMPARE(FindWindowA(search.constData(), search.constData()), HWND(0));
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
  // Shows that the window can be found on the real display, so that the 0 below is due to the
  // changed variable.
  QCOMPARE(FindWindowA(nullptr, "Servidor"), w);

  {
    // FindWindowA has already used the real display. It must follow the variable at each call and
    // not stay with that earlier connection.
    DisplayOverride override(display);
    QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
    QVERIFY(!PostMessageA(w, WM_CLOSE, 0, 0));

    QProcess p;
    p.start(SERVIDOR_BINARY, QStringList());
    QVERIFY(p.waitForFinished(kLongWait));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
  }
  // The refused PostMessageA must not have reached the window over a connection that was still
  // open.
  QCOMPARE(windows.closeRequestsBeforeMark(w, kLongWait), 0);
  QVERIFY(log_->starts().isEmpty());
  // The display is back.
  QCOMPARE(FindWindowA(nullptr, "Servidor"), w);
}

void TestWin32::postMessageSendsCloseRequest() {
  TestWindows windows;
  QVERIFY(windows.isOpen());
  const HWND w = windows.create("Servidor", "Servidor");

  QVERIFY(PostMessageA(w, WM_CLOSE, 0, 0));
  QVERIFY(windows.waitForCloseRequest(w, kLongWait));

  QVERIFY(!PostMessageA(w, 0x0012, 0, 0)); // a message not known here
  QCOMPARE(windows.closeRequestsBeforeMark(w, kLongWait), 0);
  QVERIFY(!PostMessageA(0, WM_CLOSE, 0, 0));
  windows.destroy(w);
  // The window's id is stale now. The call must report that by its result; with Xlib's default
  // handler, an error for a bad window would end the whole test program.
  QVERIFY(!PostMessageA(w, WM_CLOSE, 0, 0));
}

void TestWin32::closeLocalServer_data() {
  QTest::addColumn<QString>("title"); // empty: no program of that kind
  QTest::addColumn<bool>("closed");
  QTest::newRow("Servidor") << QString("Servidor") << true;
  QTest::newRow("SERVIDOR") << QString("SERVIDOR") << true;
  QTest::newRow("servidor") << QString("servidor") << true;
  QTest::newRow("no server") << QString() << false;
}

// The server is asked to close and given its three seconds; another
// program's window is left alone, and without a server nothing waits.
void TestWin32::closeLocalServer() {
  QFETCH(QString, title);
  QFETCH(bool, closed);
  // Started first and left running, so that the call has a wrong window to choose, also in the row
  // without a server.
  QProcess *outro = startServidor({"--title", "Outro"});
  QVERIFY(outro);
  const qint64 outroPid = outro->processId();
  QProcess *servidor = nullptr;
  qint64 servidorPid = 0;
  if (!title.isEmpty()) {
    servidor = startServidor({"--title", title});
    QVERIFY(servidor);
    // Read before the call, because QProcess gives 0 as the id once it has seen the program end.
    servidorPid = servidor->processId();
  }

  QElapsedTimer t;
  t.start();
  CloseLocalServer();
  const qint64 ms = t.elapsed();

  if (closed) {
    // The lower bound proves the full wait of three seconds; the upper one leaves room for a slow
    // machine but not for a second wait.
    QVERIFY2(ms >= 3000 && ms < 6000, qPrintable(QString::number(ms)));
    // Ended by the request of the call, not by ours.
    const qint64 time = log_->waitForCloseOf(servidorPid);
    QVERIFY(time >= 0);
    // The log holds the time stamp of the request that ended the program. Any stamp other than the
    // test's own mark means that the request came from CloseLocalServer.
    QVERIFY(time != qint64(kMarkedCloseTime));
    // Qt may have seen the end already.
    QVERIFY(servidor->state() == QProcess::NotRunning ||
            servidor->waitForFinished(kLongWait));
    QCOMPARE(servidor->exitStatus(), QProcess::NormalExit);
    QCOMPARE(servidor->exitCode(), 0);
    QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
  } else {
    // No wait: the three seconds are for a server that was asked.
    QVERIFY2(ms < 2500, qPrintable(QString::number(ms)));
  }
  // Outro had no request before ours: ours is the one that ends it.
  const HWND outroWindow = FindWindowOfProcess("Outro", outroPid);
  QVERIFY(outroWindow);
  QVERIFY(SendMarkedCloseRequest(outroWindow));
  QCOMPARE(log_->waitForCloseOf(outroPid), qint64(kMarkedCloseTime));
}

// The stand-in must not outlive its X server: a test session that ends
// leaves none behind. Nor does the layer's connection to that server end
// the program that made it.
void TestWin32::servidorEndsWithXServer() {
  QProcess *xvfb = nullptr;
  QByteArray display;
  for (int attempt = 0; attempt < 5 && !display.size(); ++attempt) {
    // The five attempts start their search at 420, 427, 434, 441 and 448, so that a number lost to
    // another server is not tried again at once.
    const QByteArray candidate = UnusedDisplay(420 + 7 * attempt);
    auto p = std::make_unique<QProcess>();
    p->start("Xvfb", {QString(candidate), "-ac", "-nolisten", "tcp"});
    if (!p->waitForStarted(kLongWait))
      QSKIP("Xvfb is not installed");
    const QString socket = "/tmp/.X11-unix/X" + candidate.mid(1);
    QElapsedTimer t;
    t.start();
    // Ends when the socket is there, when Xvfb has quit or when time runs out. waitForFinished(50)
    // serves as the pause and also lets QProcess notice an early exit.
    while (p->state() == QProcess::Running && !QFile::exists(socket) &&
           t.elapsed() < kLongWait)
      p->waitForFinished(50);
    // Both conditions are needed: a socket without our process running belongs to another server
    // that took the number first.
    if (p->state() == QProcess::Running && QFile::exists(socket)) {
      display = candidate;
      xvfb = p.get();
    }
    // Moving the owner does not move the object, so xvfb stays valid. Failed attempts are kept as
    // well, for cleanup() to end.
    processes_.push_back(std::move(p));
  }
  QVERIFY2(xvfb, "no Xvfb of our own");

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString(display));
  env.remove("XAUTHORITY");
  QProcess *servidor = startServidor({}, env);
  QVERIFY(servidor);
  {
    // env is for the child alone; the test's own calls need the variable changed here.
    DisplayOverride override(display);
    // Also makes the layer connect to this server before it ends. Without that, the test would not
    // show that the program survives the loss of the connection.
    QVERIFY(FindWindowA(nullptr, "Servidor"));
    xvfb->terminate();
    QVERIFY(xvfb->waitForFinished(kLongWait));
    QVERIFY(servidor->state() == QProcess::NotRunning ||
            servidor->waitForFinished(kLongWait));
    QCOMPARE(servidor->exitStatus(), QProcess::NormalExit);
    QVERIFY(servidor->exitCode() != 0);
    QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
  }
  // Back on the real display, the layer must connect anew after losing the other server.
  TestWindows windows;
  const HWND w = windows.create("Servidor", "Servidor");
  QCOMPARE(FindWindowA(nullptr, "Servidor"), w);
}

// ---- Starting the server ---------------------------------------------------

void TestWin32::winExecFailures_data() {
  QTest::addColumn<QByteArray>("cmdLine");
  QTest::addColumn<QByteArray>("file"); // written to Brenix/<file> first
  QTest::addColumn<bool>("executable");
  QTest::addColumn<unsigned>("code");

  const QByteArray exe = "C:\\Brenix\\Servidor.exe";
  QTest::newRow("file not found") << exe << QByteArray() << false << 2u;
  QTest::newRow("path not found")
      << QByteArray("C:\\Nada\\Servidor.exe") << QByteArray() << false << 3u;
  // This row and "not a program" write the same file and differ in the execute bit alone: without
  // it the code is 5, with it 11.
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
    // The length is needed because of the zero inside the text, after which the array would
    // otherwise end: 23 characters and the literal's closing zero make 24.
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

  // WinExec reports success by a value above 31; the failure codes 2, 3, 5 and 11 lie below. It
  // gives no process id, so the id has to come from the log.
  QVERIFY(WinExec("C:\\Brenix\\Servidor.exe", SW_HIDE) > 31);
  const qint64 pid = log_->waitForStarts(1);
  QVERIFY(pid > 0);
  // Noted as soon as it is known, so that cleanup() ends the program even if one of the checks
  // below fails.
  spawned_.push_back(static_cast<pid_t>(pid));
  QCOMPARE(ProcessesStartedAs(drive.path("Servidor.exe")), QList<qint64>{pid});
  const HWND w = FindWindowOfProcess("Servidor", pid);
  QVERIFY(w);

  // The process is no child of ours, so its state is read from /proc, where each argument in
  // cmdline ends with a zero byte.
  const QString proc = QString("/proc/%1/").arg(pid);
  QFile cmdline(proc + "cmdline");
  QVERIFY(cmdline.open(QIODevice::ReadOnly));
  // The mapped path and no argument.
  QCOMPARE(cmdline.readAll(),
           QFile::encodeName(drive.path("Servidor.exe")) + '\0');
  for (const char *fd : {"fd/0", "fd/1", "fd/2"})
    QCOMPARE(QFile::symLinkTarget(proc + fd), QString("/dev/null"));
  // The link in /proc shows the real path, so symbolic links in the test's own path must be
  // resolved before comparing.
  QCOMPARE(QFile::symLinkTarget(proc + "cwd"),
           QFileInfo(QDir::currentPath()).canonicalFilePath());

  // Nobody waits for it, and still it does not stay behind as a zombie.
  QVERIFY(PostMessageA(w, WM_CLOSE, 0, 0));
  QVERIFY(log_->waitForCloseOf(pid) >= 0);
  // A zombie would still count as existing here, so this passes only once somebody has reaped the
  // process.
  QVERIFY(WaitUntilGone(static_cast<pid_t>(pid), kLongWait));
}

void TestWin32::startLocalServer() {
  TempDriveC drive;
  installServidor(drive);

  StartLocalServer();
  const qint64 pid = log_->waitForStarts(1);
  QVERIFY(pid > 0);
  spawned_.push_back(static_cast<pid_t>(pid));
  QCOMPARE(ProcessesStartedAs(drive.path("Servidor.exe")), QList<qint64>{pid});
  const HWND w = FindWindowOfProcess("Servidor", pid);
  QVERIFY(w);
  // The search by title must give the very window of the started process, as CloseLocalServer
  // looks for it by title.
  QCOMPARE(FindWindowA(nullptr, "Servidor"), w);

  QVERIFY(PostMessageA(w, WM_CLOSE, 0, 0));
  QVERIFY(log_->waitForCloseOf(pid) >= 0);
  QVERIFY(WaitUntilGone(static_cast<pid_t>(pid), kLongWait));
  // Looked at again at the end: one call makes one start, with no second one in the meantime.
  QCOMPARE(log_->starts(), QList<qint64>{pid});
}

void TestWin32::startLocalServerWithoutProgram_data() {
  QTest::addColumn<bool>("folder"); // C:\Brenix exists
  QTest::addColumn<unsigned>("code");
  QTest::newRow("no program") << true << 2u;
  QTest::newRow("no folder") << false << 3u;
}

// The start fails as Windows' would, and the call goes on as if it had not.
void TestWin32::startLocalServerWithoutProgram() {
  QFETCH(bool, folder);
  QFETCH(unsigned, code);
  TempDriveC drive;
  // rmdir removes empty folders only, which works because this test installs no program.
  if (!folder)
    QVERIFY(QDir(drive.root()).rmdir("Brenix"));
  // Taken before the call and compared after it, so that children the test already has do not
  // matter. A failed start must leave none behind, not even a zombie.
  const QList<qint64> children = ChildProcesses();

  QVERIFY_THROWS_NO_EXCEPTION(StartLocalServer());
  QCOMPARE(ChildProcesses(), children);
  // StartLocalServer reports nothing itself, so the same command line is run directly to show
  // which failure it met.
  QCOMPARE(WinExec("C:\\Brenix\\Servidor.exe", SW_HIDE), code);
  QCOMPARE(ChildProcesses(), children);
}

// Sets up a QCoreApplication, enough for QProcess, and no GUI. Qt thus holds no X connection of
// its own that changing DISPLAY or ending a server could disturb.
QTEST_GUILESS_MAIN(TestWin32)
#include "tst_win32.moc"
