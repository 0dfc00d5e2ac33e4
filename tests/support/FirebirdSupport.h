// The local Firebird server that scripts/firebird-up starts, as the tests
// see it.
#pragma once

#include <QCoreApplication>
#include <QtTest>

#include <string>

// The test database, under the alias the program builds for a host.
inline constexpr char kTestDatabase[] =
    "127.0.0.1:\\Brenix\\Brenixdb\\Brenixdb.gdb";

struct FirebirdCredentials {
  std::string user, password;
};

// The [Database] section of the file named by ORVALEX_TEST_CREDENTIALS
// (default /var/lib/orvalex/test-credentials.ini); empty when unreadable.
QString TestCredentialsPath();
FirebirdCredentials TestCredentials();

// 127.0.0.1:3050 answers and the credentials file is readable.
bool FirebirdAvailable();

// At the start of a test that needs the server: fails under CI (env CI
// set), skips elsewhere.
#define REQUIRE_FIREBIRD()                                                     \
  do {                                                                         \
    if (!FirebirdAvailable()) {                                                \
      if (qEnvironmentVariableIsSet("CI"))                                     \
        QFAIL("Firebird is not running: run scripts/firebird-up as root");     \
      QSKIP("Firebird is not running: run scripts/firebird-up as root");       \
    }                                                                          \
  } while (false)

// The attachments of the test user to the test database that process pid
// holds, as the server's monitoring tables show them; -1 when the query
// fails. Asks through a connection of its own (isql-fb).
int ServerAttachmentCount(qint64 pid = QCoreApplication::applicationPid());
