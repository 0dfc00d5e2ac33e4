/*
 * Finds out whether the tests can use the local server and counts the connections that it sees.
 * Both questions read the credentials file anew, so a change to it takes effect at the next call.
 * Availability needs an accepted TCP connection and a password, but does not log in; the count
 * does, through a child isql-fb process.
 */
#include "FirebirdSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

QString TestCredentialsPath() {
  const QString path = qEnvironmentVariable("ORVALEX_TEST_CREDENTIALS");
  return path.isEmpty()
             ? QStringLiteral("/var/lib/orvalex/test-credentials.ini")
             : path;
}

FirebirdCredentials TestCredentials() {
  FirebirdCredentials result;
  QFile file(TestCredentialsPath());
  if (!file.open(QIODevice::ReadOnly))
    return result;
  bool inDatabase = false;
  for (QByteArray line : file.readAll().split('\n')) {
    line = line.trimmed();
    if (line.startsWith('[')) {
      // Every section header sets this again, so a name counts only between [Database] and the
      // next header.
      inDatabase = line.compare("[Database]", Qt::CaseInsensitive) == 0;
      continue;
    }
    // The first equals sign splits the line, so a value may hold more of them: "password=a=b"
    // gives "a=b". Blanks after the sign stay in the value, while those at the line's end are
    // already trimmed.
    const qsizetype eq = line.indexOf('=');
    if (!inDatabase || eq < 0)
      continue;
    const QByteArray name = line.left(eq).trimmed().toLower();
    const std::string value = line.mid(eq + 1).toStdString();
    if (name == "user_name")
      result.user = value;
    else if (name == "password")
      result.password = value;
  }
  return result;
}

static bool PortAnswers(quint16 port, int timeoutMs) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  // A non-blocking connect is normally still under way here. The socket becomes writable on
  // failure as well as on success, so SO_ERROR has to tell a refused connection from an accepted
  // one.
  if (!ok && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t len = sizeof error;
    ok = poll(&p, 1, timeoutMs) == 1 &&
         getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
  }
  close(fd);
  return ok;
}

bool FirebirdAvailable() {
  return PortAnswers(3050, 2000) && !TestCredentials().password.empty();
}

int ServerAttachmentCount(qint64 pid) {
  const FirebirdCredentials credentials = TestCredentials();
  QProcess isql;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ISC_USER", QString::fromStdString(credentials.user));
  env.insert("ISC_PASSWORD", QString::fromStdString(credentials.password));
  isql.setProcessEnvironment(env);
  isql.start("isql-fb", {"-q", "-bail", QString::fromLatin1(kTestDatabase)});
  if (!isql.waitForStarted(5000))
    return -1;
  // CURRENT_CONNECTION leaves out isql's own attachment. The prefix marks the number among any
  // other output: "count=3" is returned as 3.
  isql.write(QStringLiteral("SET HEADING OFF;\n"
                            "SELECT 'count=' || COUNT(*) FROM MON$ATTACHMENTS\n"
                            " WHERE MON$USER = CURRENT_USER\n"
                            " AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION\n"
                            " AND MON$REMOTE_PID = %1;\n")
                 .arg(pid)
                 .toLatin1());
  // End of input is what makes isql quit; with the channel open, the wait below would run into its
  // timeout.
  isql.closeWriteChannel();
  if (!isql.waitForFinished(10000) ||
      isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
    return -1;
  const auto match =
      QRegularExpression("count=(\\d+)")
          .match(QString::fromLatin1(isql.readAllStandardOutput()));
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}
