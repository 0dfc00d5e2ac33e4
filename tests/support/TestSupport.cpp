/*
 * Gives a test surroundings of its own and reads back what other programs did in them. The two
 * classes point an environment variable into a temporary folder while they live and then put the
 * old value back, so a program has to be started within that lifetime to inherit it. The questions
 * to the log read the file anew, which lets the waits ask again until the answer comes or time
 * runs out. The functions on /proc and getent ask the system itself.
 */
#include "TestSupport.h"

#include "rtl/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

TempDriveC::TempDriveC() : dir_(std::make_unique<QTemporaryDir>()) {
  // Whether the variable was set is kept beside its value, so that the destructor can unset it
  // again rather than leave it set but empty.
  hadOld_ = qEnvironmentVariableIsSet("ORVALEX_DRIVE_C");
  oldValue_ = qgetenv("ORVALEX_DRIVE_C");
  QDir(dir_->path()).mkpath("Brenix");
  // The program chooses its drive C: from the variable at start-up; this
  // process hands it to the file layer itself.
  qputenv("ORVALEX_DRIVE_C", dir_->path().toLocal8Bit());
  oldFolder_ = DriveCFolder();
  SetDriveCFolder(dir_->path().toStdString());
}

TempDriveC::~TempDriveC() {
  // This body runs before the members are destroyed, so the variable and the file layer have left
  // the folder by the time dir_ deletes it.
  if (hadOld_)
    qputenv("ORVALEX_DRIVE_C", oldValue_);
  else
    qunsetenv("ORVALEX_DRIVE_C");
  SetDriveCFolder(oldFolder_);
}

QString TempDriveC::root() const { return dir_->path(); }

QString TempDriveC::path(const QString &name) const {
  return dir_->path() + "/Brenix/" + name;
}

void TempDriveC::write(const QString &name, const QByteArray &bytes) const {
  QFile f(path(name));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qFatal("cannot write %s", qPrintable(path(name)));
  f.write(bytes);
}

QByteArray TempDriveC::read(const QString &name) const {
  QFile f(path(name));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

bool TempDriveC::exists(const QString &name) const {
  return QFileInfo::exists(path(name));
}

ServidorLog::ServidorLog() {
  hadOld_ = qEnvironmentVariableIsSet("SERVIDOR_LOG");
  oldValue_ = qgetenv("SERVIDOR_LOG");
  qputenv("SERVIDOR_LOG", QFile::encodeName(dir_.filePath("servidor.log")));
}

ServidorLog::~ServidorLog() {
  if (hadOld_)
    qputenv("SERVIDOR_LOG", oldValue_);
  else
    qunsetenv("SERVIDOR_LOG");
}

QList<QList<QByteArray>> ServidorLog::records() const {
  QFile f(dir_.filePath("servidor.log"));
  QList<QList<QByteArray>> out;
  if (!f.open(QIODevice::ReadOnly))
    return out;
  // split gives at least one piece even for an empty file, so removeLast has something to remove.
  // With "start 41", a line end and "clo" in the file, "clo" is dropped until its own line end is
  // there.
  QList<QByteArray> lines = f.readAll().split('\n');
  // What follows the last line end is empty, or a line still being written.
  lines.removeLast();
  for (const QByteArray &line : lines)
    out << line.split(' ');
  return out;
}

QList<qint64> ServidorLog::starts() const {
  QList<qint64> pids;
  for (const QList<QByteArray> &r : records())
    if (r.size() == 2 && r[0] == "start")
      pids << r[1].toLongLong();
  return pids;
}

QList<qint64> ServidorLog::closes() const {
  QList<qint64> pids;
  for (const QList<QByteArray> &r : records())
    if (r.size() == 3 && r[0] == "close")
      pids << r[1].toLongLong();
  return pids;
}

qint64 ServidorLog::closeTime(qint64 pid) const {
  for (const QList<QByteArray> &r : records())
    if (r.size() == 3 && r[0] == "close" && r[1].toLongLong() == pid)
      return r[2].toLongLong();
  return -1;
}

bool ServidorLog::waitForStartOf(qint64 pid, int timeoutMs) const {
  QElapsedTimer clock;
  clock.start();
  // The log is asked before the clock, so a start already recorded counts even with a timeout of
  // 0.
  while (!starts().contains(pid)) {
    if (clock.elapsed() > timeoutMs)
      return false;
    QTest::qWait(20);
  }
  return true;
}

qint64 ServidorLog::waitForStarts(int count, int timeoutMs) const {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const QList<qint64> pids = starts();
    // count starts at 1: with the starts 41 and 57 in the file, a count of 2 returns pids[1],
    // which is 57.
    if (pids.size() >= count)
      return pids[count - 1];
    if (clock.elapsed() > timeoutMs)
      return -1;
    QTest::qWait(20);
  }
}

qint64 ServidorLog::waitForCloseOf(qint64 pid, int timeoutMs) const {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const qint64 time = closeTime(pid);
    // A time stamp of 0 is a valid answer, so the test is for 0 or more, not for non-zero.
    if (time >= 0)
      return time;
    if (clock.elapsed() > timeoutMs)
      return -1;
    QTest::qWait(20);
  }
}

QList<qint64> ProcessesStartedAs(const QString &path) {
  const QByteArray wanted = QFile::encodeName(path);
  QList<qint64> pids;
  for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number)
      continue;
    QFile cmdline("/proc/" + entry + "/cmdline");
    // The arguments in cmdline are separated by zero bytes, and the first is compared as spelled,
    // without resolving links. A process that ended since the listing fails to open and is left
    // out.
    if (cmdline.open(QIODevice::ReadOnly) &&
        cmdline.readAll().split('\0').value(0) == wanted)
      pids << pid;
  }
  return pids;
}

QList<qint64> ChildProcesses() {
  QList<qint64> pids;
  // The kernel lists children under the thread that started them, so the file of each thread is
  // read.
  for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs)) {
    QFile children("/proc/self/task/" + task + "/children");
    if (!children.open(QIODevice::ReadOnly))
      continue;
    for (const QByteArray &pid : children.readAll().split(' '))
      if (!pid.trimmed().isEmpty())
        pids << pid.trimmed().toLongLong();
  }
  return pids;
}

QByteArray KernelHostName() {
  QFile f("/proc/sys/kernel/hostname");
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

namespace {

// getent's output; empty when it finds nothing (exit code 2).
QByteArray Getent(const QStringList &args) {
  QProcess p;
  p.start("getent", args);
  // A tool that fails to run stops the test program, so that it cannot pass for a name that was
  // not found.
  if (!p.waitForFinished(kLongWait) || p.exitStatus() != QProcess::NormalExit)
    qFatal("getent %s did not run", qPrintable(args.join(' ')));
  return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

} // namespace

GetentHost GetentHostV4(const QByteArray &name) {
  GetentHost host;
  // "address socket-type [canonical name]", one line per address and type.
  for (const QByteArray &line : Getent({"ahostsv4", name}).split('\n')) {
    // simplified joins the padding between columns, which split would turn into empty fields.
    // Empty output arrives here as a single field and is skipped.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 2)
      continue;
    if (!host.addresses.contains(fields[0]))
      host.addresses << fields[0];
    if (host.canonicalName.isEmpty() && fields.size() >= 3)
      host.canonicalName = fields[2];
  }
  return host;
}

QByteArray GetentNameOf(const QByteArray &address) {
  // "address name [aliases]"
  const QList<QByteArray> fields =
      Getent({"hosts", address}).simplified().split(' ');
  return fields.size() >= 2 ? fields[1] : QByteArray();
}
