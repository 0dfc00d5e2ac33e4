// The connect action (Conectar) against the real test server: what it shows,
// what it writes, its connection, and what it does to the local server
// program.
#include "FileFaults.h"
#include "FirebirdSupport.h"
#include "GuiSupport.h"
#include "TestSupport.h"
#include "U_Orvalex.h"
#include "XDisplay.h"
#include "vcl/Forms.h"
#include "win32/Windows.h"
#include "win32/Winsock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray kConn = ":\\Brenix\\Brenixdb\\Brenixdb.gdb";
const AnsiString kConnectFailed = "N\xE3o foi poss\xEDvel conectar!\r"
                                  "Verifique se o Firebird est\xE1 instalado";
const AnsiString kConnected = "Conectado...";
const AnsiString kDisconnected = "Desconectado...";
// The main window's title as X carries it (UTF-8).
const char kMainCaption[] = "Configurar a conex\xC3\xA3o com o Banco de Dados";

// The test installation's databases, and the SQL.INI line they give a host.
const QByteArray kDatabaseIni = "1/VENDAS\r\n2/ESTOQUE\r\n";
QByteArray ServerPathLine(const QByteArray &host) {
  return "serverpath=server1," + host + "/VENDAS,ESTOQUE,*";
}

// What a failed action must leave as it found it.
const QByteArray kOldBase = "old-host" + kConn + "\r\n";
const QByteArray kOldSql =
    "[win32client.ws32]\r\nserverpath=server1,old/X,*\r\n";

QByteArray Line(const QByteArray &bytes, const QByteArray &prefix) {
  for (const QByteArray &line : bytes.split('\n'))
    if (line.startsWith(prefix))
      return line.chopped(line.endsWith('\r') ? 1 : 0);
  return {};
}

// An installation as a station has it: the station list, the databases,
// the credentials (good or wrong) and the server program.
bool Install(const TempDriveC &drive, const QByteArray &radios,
             bool goodPassword = true) {
  drive.write("Radios.txt", radios);
  drive.write("Database.ini", kDatabaseIni);
  const QString ini = drive.path("Orvalex.ini");
  if (goodPassword) {
    if (!QFile::copy(TestCredentialsPath(), ini))
      return false;
  } else {
    const FirebirdCredentials c = TestCredentials();
    drive.write("Orvalex.ini",
                QByteArray("[Database]\r\nuser_name=") + c.user.c_str() +
                    "\r\npassword=" + c.password.c_str() + "x\r\n");
  }
  // A settings file others may read is not used.
  if (!QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner))
    return false;
  return QFile::copy(SERVIDOR_BINARY, drive.path("Servidor.exe")) &&
         QFile::setPermissions(drive.path("Servidor.exe"),
                               QFile::ReadOwner | QFile::WriteOwner |
                                   QFile::ExeOwner);
}

// Selects station `index` as the show-time selection does and presses
// Conectar; the milliseconds the action took.
qint64 PressConnect(int index) {
  Frm_Conecte->CBRadios->SetItemIndex(index);
  QElapsedTimer clock;
  clock.start();
  Frm_Conecte->BitBtn1->click();
  return clock.elapsed();
}

// No server program was started from the installation: a start by the
// action is done when the action returns, and the program runs on until it
// is asked to close.
bool NoneStarted(const TempDriveC &drive) {
  return ProcessesStartedAs(drive.path("Servidor.exe")).isEmpty();
}

// Waits for the program's end, which Qt may have seen already (while a box
// was open).
bool Ended(QProcess &p) {
  return p.state() == QProcess::NotRunning || p.waitForFinished(kLongWait);
}

bool IsConnectFailedBox(const BoxAnswerer &boxes) {
  if (boxes.boxes.size() != 1)
    return false;
  const BoxRecord &b = boxes.boxes[0];
  return b.kind == TBoxKind::Message && b.caption == Application->Title() &&
         b.icon == QMessageBox::NoIcon && b.buttons.size() == 1 &&
         b.text == kConnectFailed;
}

QString Describe(const BoxAnswerer &boxes) {
  QStringList out;
  for (const BoxRecord &b : boxes.boxes)
    out << QString("%1 \"%2\" icon %3 buttons %4")
               .arg(BoxKindName(b.kind), QString::fromLatin1(b.text.c_str()))
               .arg(int(b.icon))
               .arg(b.buttons.join('/'));
  return out.isEmpty() ? QString("no box") : out.join("; ");
}

// A TCP relay to the test server. A host "127.0.0.1/<port>" reaches the
// server through it; dropping it is, for the program alone, the server
// going away.
class Relay : public QObject {
public:
  bool listen() {
    connect(&server_, &QTcpServer::newConnection, this, &Relay::accept);
    return server_.listen(QHostAddress::LocalHost, 0);
  }
  quint16 port() const { return server_.serverPort(); }
  void drop() {
    server_.close();
    for (QTcpSocket *s : sockets_)
      s->abort();
  }

private:
  void accept() {
    while (QTcpSocket *client = server_.nextPendingConnection()) {
      auto *upstream = new QTcpSocket(this);
      client->setParent(this);
      sockets_ << client << upstream;
      upstream->connectToHost(QHostAddress::LocalHost, 3050);
      if (!upstream->waitForConnected(kLongWait)) {
        client->abort();
        continue;
      }
      auto pass = [](QTcpSocket *from, QTcpSocket *to) {
        connect(from, &QTcpSocket::readyRead, to,
                [from, to] { to->write(from->readAll()); });
        connect(from, &QTcpSocket::disconnected, to,
                &QTcpSocket::disconnectFromHost);
      };
      pass(client, upstream);
      pass(upstream, client);
      upstream->write(client->readAll());
    }
  }

  QTcpServer server_;
  QList<QTcpSocket *> sockets_;
};

} // namespace

class TestConnect : public QObject {
  Q_OBJECT

public:
  TestConnect() { new TApplication; }

private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();
  void remoteStationConnects();
  void localStation_data();
  void localStation();
  void connectFails_data();
  void connectFails();
  void laterStepFails_data();
  void laterStepFails();
  void secondHostReplacesFirst();
  void noStationSelected();
  void localAddressUnknown();
  void realProgramConnectsAndCloses_data();
  void realProgramConnectsAndCloses();

private:
  // The local server program running before the action, as ours.
  bool startStandIn();
  // Asks every server program recorded as started to close, ours and
  // those the action started.
  void closeStandIns();
  // True when the stand-in had no close request before now: one of ours,
  // marked, is the one that ends it.
  bool standInUnasked();

  std::unique_ptr<ServidorLog> log_;
  std::unique_ptr<QProcess> standIn_;
  qint64 standInPid_ = 0; // kept: QProcess forgets it once the program ends
};

void TestConnect::initTestCase() {
  QVERIFY(QFile::exists(SERVIDOR_BINARY));
  QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under xvfb-run -a");
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
}

void TestConnect::init() { log_ = std::make_unique<ServidorLog>(); }

void TestConnect::cleanup() {
  EndProgramWindows();
  Screen->SetCursor(crDefault); // a failed case does not carry over
  winsock::SetHostNameForTesting(nullptr);
  closeStandIns();
  if (standIn_ && !standIn_->waitForFinished(kLongWait))
    standIn_->kill();
  standIn_.reset();
  standInPid_ = 0;
  log_.reset();
}

bool TestConnect::startStandIn() {
  standIn_ = std::make_unique<QProcess>();
  standIn_->start(SERVIDOR_BINARY, {});
  if (!standIn_->waitForStarted(kLongWait))
    return false;
  standInPid_ = standIn_->processId();
  return log_->waitForStartOf(standInPid_);
}

void TestConnect::closeStandIns() {
  const QList<qint64> closed = log_->closes();
  for (qint64 pid : log_->starts()) {
    if (closed.contains(pid))
      continue;
    const HWND w = FindWindowOfProcess("Servidor", pid);
    if (!w || !SendMarkedCloseRequest(w) || log_->waitForCloseOf(pid) < 0) {
      qWarning("server program %lld did not close; killed", pid);
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }
}

bool TestConnect::standInUnasked() {
  const qint64 pid = standInPid_;
  const HWND w = FindWindowOfProcess("Servidor", pid);
  return w && SendMarkedCloseRequest(w) &&
         log_->waitForCloseOf(pid) == qint64(kMarkedCloseTime);
}

// A station that is not this machine by the rule, on the same server.
void TestConnect::remoteStationConnects() {
  REQUIRE_FIREBIRD();
  TempDriveC drive;
  QVERIFY(Install(drive, "Local-127.0.0.1\r\nRemota-127.0.0.1/3050\r\n"));
  QVERIFY(startStandIn());
  const HWND standInWindow = FindWindowOfProcess("Servidor", standInPid_);
  QVERIFY(standInWindow);
  BoxAnswerer boxes;
  StartProgramWindows();
  PressConnect(1);
  QVERIFY2(boxes.boxes.empty(), qPrintable(Describe(boxes)));
  QCOMPARE(Frm_Conecte->Panel2->Caption(), kConnected);
  QCOMPARE(drive.read("Base.ini"), "127.0.0.1/3050" + kConn + "\r\n");
  QCOMPARE(Line(drive.read("SQL.INI"), "serverpath="),
           ServerPathLine("127.0.0.1/3050"));
  QCOMPARE(Screen->Cursor(), crDefault);
  QCOMPARE(ServerAttachmentCount(), 1);
  // The local server was neither asked to close nor started.
  QVERIFY(NoneStarted(drive));
  QCOMPARE(standIn_->state(), QProcess::Running);
  QCOMPARE(FindWindowA(nullptr, "Servidor"), standInWindow);
  QCOMPARE(CountWindows("Servidor"), 1);
  QVERIFY(standInUnasked());
  QCOMPARE(log_->starts(), QList<qint64>{standInPid_});
}

void TestConnect::localStation_data() {
  QTest::addColumn<QByteArray>("host");
  QTest::addColumn<bool>("standInRunning");
  QTest::newRow("127.0.0.1, server running") << QByteArray("127.0.0.1") << true;
  QTest::newRow("127.0.0.1, no server") << QByteArray("127.0.0.1") << false;
  QTest::newRow("LOCALHOST") << QByteArray("LOCALHOST") << true;
  // Where this machine's address is the loopback, its reverse name reaches
  // the test server too ("localhost" in lower case, typically).
  const QByteArray own = GetentHostV4(KernelHostName()).addresses.value(0);
  const QByteArray name = own.isEmpty() ? QByteArray() : GetentNameOf(own);
  if (own == "127.0.0.1" && name != "LOCALHOST" && !name.isEmpty())
    QTest::newRow("own reverse name") << name << true;
}

void TestConnect::localStation() {
  QFETCH(QByteArray, host);
  QFETCH(bool, standInRunning);
  REQUIRE_FIREBIRD();
  TempDriveC drive;
  QVERIFY(Install(drive, "Local-" + host + "\r\nOutra-10.1.1.1\r\n"));
  if (standInRunning)
    QVERIFY(startStandIn());
  BoxAnswerer boxes;
  StartProgramWindows();
  const qint64 ms = PressConnect(0);
  QVERIFY2(boxes.boxes.empty(), qPrintable(Describe(boxes)));
  if (standInRunning) {
    // Closed on the action's request, and given its three seconds.
    const qint64 time = log_->waitForCloseOf(standInPid_);
    QVERIFY(time >= 0 && time != qint64(kMarkedCloseTime));
    QVERIFY(Ended(*standIn_));
    QCOMPARE(standIn_->exitCode(), 0);
    QVERIFY2(ms >= 3000, qPrintable(QString("%1 ms").arg(ms)));
  } else {
    // No wait for a server that was not there.
    QVERIFY2(ms < 3000, qPrintable(QString("%1 ms").arg(ms)));
  }
  QCOMPARE(Frm_Conecte->Panel2->Caption(), kConnected);
  QCOMPARE(drive.read("Base.ini"), host + kConn + "\r\n");
  QCOMPARE(Line(drive.read("SQL.INI"), "serverpath="), ServerPathLine(host));
  QCOMPARE(Screen->Cursor(), crDefault);
  QCOMPARE(ServerAttachmentCount(), 1);
  // Started again, once, from the installation: one server program, not
  // ours.
  const qint64 started = log_->waitForStarts(standInRunning ? 2 : 1);
  QVERIFY2(started > 0, "the server was not started");
  QCOMPARE(ProcessesStartedAs(drive.path("Servidor.exe")),
           QList<qint64>{started});
  QVERIFY(FindWindowOfProcess("Servidor", started));
  QCOMPARE(CountWindows("Servidor"), 1);
}

void TestConnect::connectFails_data() {
  QTest::addColumn<QByteArray>("host");
  QTest::addColumn<bool>("goodPassword");
  QTest::addColumn<bool>("local");
  QTest::newRow("wrong password")
      << QByteArray("127.0.0.1/3050") << false << false;
  QTest::newRow("unknown host")
      << QByteArray("no-such-host.invalid") << true << false;
  QTest::newRow("nothing listening")
      << QByteArray("127.0.0.1/3051") << true << false;
  QTest::newRow("local, wrong password")
      << QByteArray("127.0.0.1") << false << true;
}

// The message, nothing written, no connection; a local server that was
// asked to close stays closed.
void TestConnect::connectFails() {
  QFETCH(QByteArray, host);
  QFETCH(bool, goodPassword);
  QFETCH(bool, local);
  REQUIRE_FIREBIRD();
  TempDriveC drive;
  QVERIFY(Install(drive, "Estacao-" + host + "\r\n", goodPassword));
  drive.write("Base.ini", kOldBase);
  drive.write("SQL.INI", kOldSql);
  QVERIFY(startStandIn());
  BoxAnswerer boxes;
  // The box shows the arrow; the hourglass is lifted only after it.
  Qt::CursorShape shownInBox = Qt::BlankCursor;
  int screenInBox = crDefault;
  boxes.whileOpen = [&](QMessageBox *) {
    const QCursor *c = QApplication::overrideCursor();
    shownInBox = c ? c->shape() : Qt::ArrowCursor;
    screenInBox = Screen->Cursor();
  };
  StartProgramWindows();
  const qint64 ms = PressConnect(0);
  QVERIFY2(IsConnectFailedBox(boxes), qPrintable(Describe(boxes)));
  QCOMPARE(shownInBox, Qt::ArrowCursor);
  QCOMPARE(screenInBox, crHourGlass);
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QCOMPARE(Frm_Conecte->Panel2->Caption(), kDisconnected);
  QCOMPARE(Screen->Cursor(), crDefault);
  QCOMPARE(ServerAttachmentCount(), 0);
  QCOMPARE(drive.read("Base.ini"), kOldBase);
  QCOMPARE(drive.read("SQL.INI"), kOldSql);
  QVERIFY(NoneStarted(drive));
  if (local) {
    QVERIFY2(ms >= 3000, qPrintable(QString("%1 ms").arg(ms)));
    const qint64 time = log_->waitForCloseOf(standInPid_);
    QVERIFY(time >= 0 && time != qint64(kMarkedCloseTime));
    QVERIFY(Ended(*standIn_));
    QCOMPARE(standIn_->state(), QProcess::NotRunning);
    QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
  } else {
    QCOMPARE(standIn_->state(), QProcess::Running);
    QCOMPARE(CountWindows("Servidor"), 1);
    QVERIFY(standInUnasked());
  }
  QCOMPARE(log_->starts(), QList<qint64>{standInPid_});
}

void TestConnect::laterStepFails_data() {
  QTest::addColumn<QString>("broken");
  QTest::addColumn<bool>("baseWritten");
  QTest::newRow("Database.ini missing") << "Database.ini" << true;
  QTest::newRow("Base.ini held by another program") << "Base.ini" << false;
  QTest::newRow("SQL.INI held by another program") << "SQL.INI" << true;
}

// After a good connect: the connection stands, what was written stays
// written, a file that could not be replaced is whole, the rest is undone.
void TestConnect::laterStepFails() {
  QFETCH(QString, broken);
  QFETCH(bool, baseWritten);
  REQUIRE_FIREBIRD();
  TempDriveC drive;
  QVERIFY(Install(drive, "Local-127.0.0.1\r\n"));
  drive.write("Base.ini", kOldBase);
  drive.write("SQL.INI", kOldSql);
  BoxAnswerer boxes;
  StartProgramWindows(); // reads Base.ini
  std::optional<HeldFile> held;
  if (broken == "Database.ini") {
    QVERIFY(QFile::remove(drive.path("Database.ini")));
  } else {
    held.emplace(drive.path(broken));
    QVERIFY(held->locked());
  }
  PressConnect(0);
  held.reset();
  QVERIFY2(IsConnectFailedBox(boxes), qPrintable(Describe(boxes)));
  QCOMPARE(Frm_Conecte->Panel2->Caption(), kConnected);
  QCOMPARE(drive.read("Base.ini"),
           baseWritten ? "127.0.0.1" + kConn + "\r\n" : kOldBase);
  QCOMPARE(drive.read("SQL.INI"), kOldSql);
  QCOMPARE(Screen->Cursor(), crDefault);
  QCOMPARE(ServerAttachmentCount(), 1);
  // No new file is left behind.
  for (const QString &name :
       QDir(drive.path("")).entryList(QDir::Files | QDir::Hidden))
    QVERIFY2(!name.startsWith('.'), qPrintable(name));
  QVERIFY(NoneStarted(drive));
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
  QVERIFY(log_->starts().isEmpty());
}

// The first connection is let go before the second is made.
void TestConnect::secondHostReplacesFirst() {
  REQUIRE_FIREBIRD();
  TempDriveC drive;
  QVERIFY(Install(drive, "Um-127.0.0.1/3050\r\nDois-localhost/3050\r\n"));
  BoxAnswerer boxes;
  StartProgramWindows();
  PressConnect(0);
  QCOMPARE(ServerAttachmentCount(), 1);
  PressConnect(1);
  QVERIFY2(boxes.boxes.empty(), qPrintable(Describe(boxes)));
  QCOMPARE(ServerAttachmentCount(), 1);
  QCOMPARE(Frm_Conecte->Panel2->Caption(), kConnected);
  QCOMPARE(drive.read("Base.ini"), "localhost/3050" + kConn + "\r\n");
  QCOMPARE(Line(drive.read("SQL.INI"), "serverpath="),
           ServerPathLine("localhost/3050"));
}

// With no station the host is empty, and ":\Brenix\..." opens nothing.
void TestConnect::noStationSelected() {
  REQUIRE_FIREBIRD();
  TempDriveC drive;
  QVERIFY(Install(drive, "Local-127.0.0.1\r\nRemota-127.0.0.1/3050\r\n"));
  const QStringList before =
      QDir(drive.path("")).entryList(QDir::Files | QDir::Hidden);
  BoxAnswerer boxes;
  StartProgramWindows();
  PressConnect(-1);
  QVERIFY2(IsConnectFailedBox(boxes), qPrintable(Describe(boxes)));
  QCOMPARE(Frm_Conecte->Panel2->Caption(), kDisconnected);
  QCOMPARE(Screen->Cursor(), crDefault);
  QCOMPARE(ServerAttachmentCount(), 0);
  QCOMPARE(QDir(drive.path("")).entryList(QDir::Files | QDir::Hidden), before);
}

// Without this machine's address the action ends before it touches
// anything, with the default error box.
void TestConnect::localAddressUnknown() {
  TempDriveC drive;
  QVERIFY(Install(drive, "Local-127.0.0.1\r\n"));
  drive.write("Base.ini", kOldBase);
  drive.write("SQL.INI", kOldSql);
  QVERIFY(startStandIn());
  BoxAnswerer boxes;
  StartProgramWindows();
  winsock::SetHostNameForTesting("no-such-host.invalid");
  PressConnect(0);
  QCOMPARE(boxes.boxes.size(), size_t(1));
  QCOMPARE(boxes.boxes[0].kind, TBoxKind::Error);
  QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(boxes.boxes[0].caption, Application->Title());
  QVERIFY(!boxes.boxes[0].text.empty());
  QVERIFY(boxes.boxes[0].text != kConnectFailed);
  QCOMPARE(Frm_Conecte->Panel2->Caption(), kDisconnected);
  QCOMPARE(Screen->Cursor(), crDefault);
  QCOMPARE(drive.read("Base.ini"), kOldBase);
  QCOMPARE(drive.read("SQL.INI"), kOldSql);
  QCOMPARE(standIn_->state(), QProcess::Running);
  QCOMPARE(CountWindows("Servidor"), 1);
  QVERIFY(standInUnasked());
  QVERIFY(NoneStarted(drive));
}

void TestConnect::realProgramConnectsAndCloses_data() {
  QTest::addColumn<bool>("serverGoesAway");
  QTest::newRow("server stays") << false;
  QTest::newRow("server gone away") << true;
}

// The built program, driven from outside: Alt+C on the station chosen at
// start, then the close request while the connection is open.
void TestConnect::realProgramConnectsAndCloses() {
  QFETCH(bool, serverGoesAway);
  REQUIRE_FIREBIRD();
  // The server goes away for this program alone: its connection runs
  // through a relay of ours, which we drop.
  Relay relay;
  QVERIFY(relay.listen());
  const QByteArray host = serverGoesAway
                              ? "127.0.0.1/" + QByteArray::number(relay.port())
                              : QByteArray("127.0.0.1/3050");
  TempDriveC drive;
  QVERIFY(Install(drive, "Local-127.0.0.1\r\nRemota-" + host + "\r\n"));
  // The saved host selects its station at start; no line end yet.
  drive.write("Base.ini", host + kConn);
  QProcess program;
  program.start(ORVALEX_BINARY, {}); // ORVALEX_DRIVE_C is inherited
  QVERIFY(program.waitForStarted(kLongWait));
  const qint64 pid = program.processId();
  HWND window = 0;
  QTRY_VERIFY_WITH_TIMEOUT(
      (window = FindWindowOfProcess(kMainCaption, pid)) != 0, kLongWait);
  QTRY_VERIFY_WITH_TIMEOUT(WindowIsViewable(window), kLongWait);
  QVERIFY2(TypeAltKey(window, "c"), "no XTest, or the window took no focus");
  // SQL.INI is the last thing the action writes.
  QTRY_VERIFY_WITH_TIMEOUT(drive.exists("SQL.INI"), kLongWait);
  QCOMPARE(drive.read("Base.ini"), host + kConn + "\r\n");
  QCOMPARE(Line(drive.read("SQL.INI"), "serverpath="), ServerPathLine(host));
  QCOMPARE(ServerAttachmentCount(pid), 1);
  // Its boxes bear its title.
  QCOMPARE(CountWindows("Orvalex", true, pid), 0);
  QCOMPARE(program.state(), QProcess::Running);
  if (serverGoesAway) {
    relay.drop();
    QTRY_COMPARE_WITH_TIMEOUT(ServerAttachmentCount(pid), 0, kLongWait);
  }

  QCOMPARE(FindWindowOfProcess(kMainCaption, pid), window);
  QVERIFY(PostMessageA(window, WM_CLOSE, 0, 0));
  QVERIFY2(program.waitForFinished(kLongWait), "no end: a box may be open");
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QTRY_COMPARE_WITH_TIMEOUT(ServerAttachmentCount(pid), 0, kLongWait);
  // A remote station: no server program was started.
  QVERIFY(NoneStarted(drive));
  QCOMPARE(FindWindowA(nullptr, "Servidor"), HWND(0));
  QVERIFY(log_->starts().isEmpty());
}

QTEST_MAIN(TestConnect)
#include "test_connect.moc"
