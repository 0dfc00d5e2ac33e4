// TIBDatabase against the local Firebird server (scripts/firebird-up).
#include "FirebirdSupport.h"
#include "ibx/IBDatabase.h"

#include <QFile>
#include <QtTest>

#include <iterator>
#include <memory>

#include <dlfcn.h>
#include <signal.h>

namespace {

// A database component set up as the program sets it up.
std::unique_ptr<TIBDatabase> MakeDatabase(const std::string &name,
                                          const std::string &user,
                                          const std::string &password,
                                          int *afterConnectCalls) {
  // The lines in Params carry the credentials. An empty password still adds a line, "password=",
  // which is a different case from having no password line at all; environmentCredentials tests
  // both.
  auto db = std::make_unique<TIBDatabase>();
  db->SetDatabaseName(name);
  db->Params().Add("user_name=" + user);
  db->Params().Add("password=" + password);
  db->LoginPrompt = false;
  db->SQLDialect = 1;
  // The lambda keeps the caller's pointer, so the counter has to outlive the database.
  db->AfterConnect = [afterConnectCalls] { ++*afterConnectCalls; };
  return db;
}

// The same for the test database with the test user.
std::unique_ptr<TIBDatabase> MakeTestDatabase(int *afterConnectCalls) {
  const FirebirdCredentials credentials = TestCredentials();
  return MakeDatabase(kTestDatabase, credentials.user, credentials.password,
                      afterConnectCalls);
}

// ISC_USER and ISC_PASSWORD set for as long as it lives.
class EnvironmentCredentials {
public:
  explicit EnvironmentCredentials(const FirebirdCredentials &c) {
    qputenv("ISC_USER", QByteArray::fromStdString(c.user));
    qputenv("ISC_PASSWORD", QByteArray::fromStdString(c.password));
  }
  // Runs on an early return from a failed check too, so later tests do not inherit the variables.
  // Values that were set before construction are not put back.
  ~EnvironmentCredentials() {
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
  }
  // A copy would unset the variables as soon as the first of the two objects died, while the other
  // still counted on them.
  EnvironmentCredentials(const EnvironmentCredentials &) = delete;
  EnvironmentCredentials &operator=(const EnvironmentCredentials &) = delete;
};

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Does nothing when called. Its address is what matters: SignalsNotKept compares it with the
// handler now in place.
void ProgramHandler(int) {}

// A handler that the client library put in place.
bool InClientLibrary(const struct sigaction &action) {
  // SIG_DFL and SIG_IGN are markers and not functions, so they are ruled out before dladdr looks
  // up which loaded file holds the handler's address.
  Dl_info info;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN &&
         dladdr(reinterpret_cast<void *>(action.sa_handler), &info) != 0 &&
         info.dli_fname && QByteArray(info.dli_fname).contains("libfbclient");
}

// The signals whose handler is not ProgramHandler.
QStringList SignalsNotKept() {
  // Returns names instead of a bool, so a failed comparison with the empty list prints which
  // signals were lost, such as "TERM" for SIGTERM.
  QStringList lost;
  for (int signal : kEndSignals) {
    struct sigaction now;
    // With a null new action, sigaction reads the current one and changes nothing.
    sigaction(signal, nullptr, &now);
    if (now.sa_handler != ProgramHandler)
      lost << QString::fromLatin1(sigabbrev_np(signal));
  }
  return lost;
}

} // namespace

class TestIbx : public QObject {
  Q_OBJECT

private slots:
  // QtTest runs the slots in the order they are declared here. missingLibrary may come before
  // signalHandlingKept because it loads the library but attaches to nothing; a test that attaches
  // may not.
  void initTestCase();
  void missingLibrary();
  void signalHandlingKept();
  void connectAndDisconnect();
  void environmentCredentials_data();
  void environmentCredentials();
  void connectFailure_data();
  void connectFailure();
  void databaseNameWhileConnected();
  void destructorDetaches();
};

void TestIbx::initTestCase() {
  // The client library comes with the first TIBDatabase, not at start-up:
  // the program has to start where it is missing.
  QFile maps("/proc/self/maps");
  // This pseudo-file lists every file mapped into the process, so a client library linked in or
  // loaded early would show up by name.
  QVERIFY(maps.open(QIODevice::ReadOnly));
  QVERIFY(!maps.readAll().contains("libfbclient"));
}

void TestIbx::missingLibrary() {
  // The override is global to the process. It is undone on both ways out, before the checks,
  // because a failed check returns at once and would leave the wrong name for the tests that
  // follow.
  IBSetClientLibraryNameForTesting("libfbclient-missing.so.2");
  try {
    TIBDatabase db;
    IBSetClientLibraryNameForTesting("libfbclient.so.2");
    QFAIL("TIBDatabase was made without its library");
  } catch (const EIBClientError &e) {
    IBSetClientLibraryNameForTesting("libfbclient.so.2");
    // The expected text names libfbclient.so.2 although the load was tried with another name.
    QCOMPARE(e.Message(),
             std::string("InterBase library libfbclient.so.2 not found in the "
                         "path. Please install InterBase to use this "
                         "functionality"));
    QCOMPARE(e.ClassName(), "EIBClientError");
  }
  TIBDatabase db; // the real library loads again
  QVERIFY(!db.Connected());
}

// The library puts its own handlers in place once per process, on its first
// attach: this test comes before every other attach here.
void TestIbx::signalHandlingKept() {
  REQUIRE_FIREBIRD();
  // Holds the handlers found at the start, index for index with kEndSignals, so the last loop can
  // put them back.
  struct sigaction inherited[std::size(kEndSignals)];
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], nullptr, &inherited[i]);
    // If the library had already set its handlers, its one-time step would be over and the checks
    // below would pass without proving anything.
    QVERIFY2(!InClientLibrary(inherited[i]), "an attach came before this test");
    // The program's handler goes in before the first attach, so a replacement made during the
    // attach can be seen.
    signal(kEndSignals[i], ProgramHandler);
  }
  int afterConnect = 0;
  auto db = MakeTestDatabase(&afterConnect);
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(true));
  QCOMPARE(SignalsNotKept(), QStringList());
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(false));
  QCOMPARE(SignalsNotKept(), QStringList());
  // A refused attach also goes through the library, so the handlers are checked after a failure as
  // well.
  auto wrong = MakeDatabase(kTestDatabase, TestCredentials().user, "wrong",
                            &afterConnect);
  QVERIFY_THROWS_EXCEPTION(EIBInterBaseError, wrong->SetConnected(true));
  QCOMPARE(SignalsNotKept(), QStringList());
  // The connection was closed above. It is opened again so that the reset below has something to
  // detach.
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(true));
  db.reset(); // the detach of the destructor
  QCOMPARE(SignalsNotKept(), QStringList());
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &inherited[i], nullptr);
}

void TestIbx::connectAndDisconnect() {
  REQUIRE_FIREBIRD();
  int afterConnect = 0;
  auto db = MakeTestDatabase(&afterConnect);
  // The later counts are absolute numbers, so no attachment from an earlier test may still be open
  // here.
  QCOMPARE(ServerAttachmentCount(), 0);

  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(true));
  QVERIFY(db->Connected());
  // The counter follows real attaches: 1 after the first open, still 1 after the repeated call,
  // and 2 once the connection has been closed and reopened.
  QCOMPARE(afterConnect, 1);
  QCOMPARE(db->DBSQLDialect(), 1); // firebird-up makes a dialect 1 database
  QCOMPARE(ServerAttachmentCount(), 1);

  // Already open: no second attach.
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(true));
  QCOMPARE(afterConnect, 1);
  QCOMPARE(ServerAttachmentCount(), 1);

  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(false));
  QVERIFY(!db->Connected());
  QCOMPARE(ServerAttachmentCount(), 0);
  // Closing a closed connection is no failure.
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(false));
  QVERIFY(!db->Connected());

  // And it opens again.
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(true));
  QCOMPARE(afterConnect, 2);
  QCOMPARE(ServerAttachmentCount(), 1);
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(false));
}

void TestIbx::connectFailure_data() {
  QTest::addColumn<QString>("database");
  // Holds a word, not the password itself; connectFailure turns it into the string to send.
  QTest::addColumn<QString>("password"); // right, wrong or empty

  QTest::newRow("wrong password") << kTestDatabase << "wrong";
  QTest::newRow("empty password") << kTestDatabase << "empty";
  // The .invalid domain is reserved and does not resolve, so this attempt fails at the name
  // lookup, before any server is reached.
  QTest::newRow("unknown host")
      << "no-such-host.invalid:\\Brenix\\Brenixdb\\Brenixdb.gdb"
      << "right";
  // Firebird takes a port after a slash, as host/port:path. This row needs port 3051 to be unused;
  // the default port is 3050.
  QTest::newRow("nothing listening")
      << "127.0.0.1/3051:\\Brenix\\Brenixdb\\Brenixdb.gdb"
      << "right";
  // Here the host is the local one and the database name is what fails.
  QTest::newRow("unknown alias") << "127.0.0.1:\\Brenix\\NoSuch\\NoSuch.gdb"
                                 << "right";
}

void TestIbx::connectFailure() {
  QFETCH(QString, database);
  QFETCH(QString, password);
  REQUIRE_FIREBIRD();
  const FirebirdCredentials credentials = TestCredentials();
  // Adding a letter makes the wrong password differ from the right one whatever that is. Any other
  // word, such as "empty", gives an empty string and so the Params line "password=".
  const std::string sent = password == "right"   ? credentials.password
                           : password == "wrong" ? credentials.password + "x"
                                                 : "";
  int afterConnect = 0;
  auto db = MakeDatabase(database.toStdString(), credentials.user, sent,
                         &afterConnect);
  try {
    db->SetConnected(true);
    QFAIL("the connect did not fail");
  } catch (const EIBInterBaseError &e) {
    QVERIFY(!e.Message().empty());
    // The message may be shown to a user, so it must not carry the password. The "wrong" row is
    // covered too, since what it sends begins with the real one. The test password must not be
    // empty, because find would then return 0 and the check would fail.
    QVERIFY(e.Message().find(credentials.password) == std::string::npos);
    QVERIFY2(e.IBErrorCode() != 0, e.what());
    QCOMPARE(e.ClassName(), "EIBInterBaseError");
  } catch (const std::exception &e) {
    QFAIL(e.what());
  }
  // A failed connect must not run AfterConnect, and neither the component nor the server may be
  // left with an open attachment.
  QCOMPARE(afterConnect, 0);
  QVERIFY(!db->Connected());
  QCOMPARE(ServerAttachmentCount(), 0);
}

void TestIbx::environmentCredentials_data() {
  QTest::addColumn<QStringList>("params");
  QTest::addColumn<bool>("connects");
  // The rows that expect false each lack a usable user or password. The last row is the control:
  // the same set-up connects once both are given, so the refusals come from Params and not from
  // something else.
  QTest::newRow("no params") << QStringList() << false;
  QTest::newRow("user, no password line")
      << QStringList({"user_name=@"}) << false;
  QTest::newRow("user, empty password")
      << QStringList({"user_name=@", "password="}) << false;
  QTest::newRow("password, no user line")
      << QStringList({"password=*"}) << false;
  QTest::newRow("both given")
      << QStringList({"user_name=@", "password=*"}) << true;
}

// With working credentials in ISC_USER and ISC_PASSWORD, only what Params
// holds counts. In params, @ stands for the test user, * for its password.
void TestIbx::environmentCredentials() {
  QFETCH(QStringList, params);
  QFETCH(bool, connects);
  REQUIRE_FIREBIRD();
  const FirebirdCredentials credentials = TestCredentials();
  // Declared before db and therefore destroyed after it, so the variables stay set for the whole
  // life of the connection. They hold working values, so a fallback to them would connect and fail
  // the rows that expect false.
  EnvironmentCredentials environment(credentials);
  TIBDatabase db;
  db.SetDatabaseName(kTestDatabase);
  db.SQLDialect = 1;
  // QString::replace changes the string in place, so the loop works on a copy of each line.
  // "user_name=@" becomes "user_name=" followed by the test user.
  for (QString line : params)
    db.Params().Add(
        line.replace('@', QString::fromStdString(credentials.user))
            .replace('*', QString::fromStdString(credentials.password))
            .toStdString());
  try {
    db.SetConnected(true);
    // A failed check returns from the test and does not throw, so it cannot end up in the catch
    // below.
    QVERIFY2(connects, "connected with the environment's credentials");
  } catch (const EIBInterBaseError &e) {
    QVERIFY2(!connects, e.what());
  }
  // The component's own state and the server's count have to agree with the row. In the last row
  // the connection is still open here, and db's destructor ends it.
  QCOMPARE(db.Connected(), connects);
  QCOMPARE(ServerAttachmentCount(), connects ? 1 : 0);
}

void TestIbx::databaseNameWhileConnected() {
  REQUIRE_FIREBIRD();
  int afterConnect = 0;
  auto db = MakeTestDatabase(&afterConnect);
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(true));
  try {
    db->SetDatabaseName("127.0.0.1:\\Other\\Other.gdb");
    QFAIL("the name changed on an open connection");
  } catch (const EIBClientError &e) {
    QCOMPARE(e.Message(),
             std::string("Cannot perform operation -- DB is currently open"));
  }
  // The refused call must leave both the old name and the connection as they were.
  QCOMPARE(db->DatabaseName(), std::string(kTestDatabase));
  QVERIFY(db->Connected());

  db->SetConnected(false);
  // The same call is accepted once the connection is closed. Nothing connects to this name, so it
  // need not exist.
  db->SetDatabaseName("127.0.0.1:\\Other\\Other.gdb");
  QCOMPARE(db->DatabaseName(), std::string("127.0.0.1:\\Other\\Other.gdb"));
}

void TestIbx::destructorDetaches() {
  REQUIRE_FIREBIRD();
  int afterConnect = 0;
  auto db = MakeTestDatabase(&afterConnect);
  QVERIFY_THROWS_NO_EXCEPTION(db->SetConnected(true));
  QCOMPARE(ServerAttachmentCount(), 1);
  // The count is asked of the server, so it shows that the detach got there and not just that the
  // object is gone.
  db.reset();
  QCOMPARE(ServerAttachmentCount(), 0);
}

QTEST_GUILESS_MAIN(TestIbx)
#include "test_ibx.moc"
