// Shared pieces of the test programs.
#pragma once

#include "rtl/SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A drive C: of its own for one test: ORVALEX_DRIVE_C (for the programs a
// test starts) and the file layer's drive C: folder (for this one) point
// into a temporary folder that holds an empty Brenix folder.
class TempDriveC {
public:
  TempDriveC();
  ~TempDriveC();
  QString root() const;                    // the drive's folder
  QString path(const QString &name) const; // <root>/Brenix/<name>
  void write(const QString &name, const QByteArray &bytes) const;
  QByteArray read(const QString &name) const;
  bool exists(const QString &name) const;

private:
  std::unique_ptr<QTemporaryDir> dir_;
  QByteArray oldValue_;
  bool hadOld_;
  std::string oldFolder_;
};

// A deadline for what another program has to do, generous enough for a
// machine loaded with other tests (ctest -j); waits poll and end early.
constexpr int kLongWait = 30000;

// What the stand-in server program (tools/servidor) records: while this
// lives, SERVIDOR_LOG names a new file of its own, which every program
// started meanwhile inherits, whether the test or the code under test
// starts it.
class ServidorLog {
public:
  ServidorLog();
  ~ServidorLog();
  QList<qint64> starts() const; // the process ids of the "start" lines
  QList<qint64> closes() const; // the process ids of the "close" lines
  // The time stamp of the close request that ended pid; -1 before that.
  qint64 closeTime(qint64 pid) const;
  // Polls until pid has recorded its start; false after timeoutMs.
  bool waitForStartOf(qint64 pid, int timeoutMs = kLongWait) const;
  // Polls until count starts are recorded; the count-th one's process id, or
  // -1 after timeoutMs.
  qint64 waitForStarts(int count, int timeoutMs = kLongWait) const;
  // Polls until pid has recorded its close; the close request's time stamp,
  // or -1 after timeoutMs.
  qint64 waitForCloseOf(qint64 pid, int timeoutMs = kLongWait) const;

private:
  QList<QList<QByteArray>> records() const;

  QTemporaryDir dir_;
  QByteArray oldValue_;
  bool hadOld_;
};

// The running processes whose program was started as path (their first
// argument), from /proc.
QList<qint64> ProcessesStartedAs(const QString &path);
// The running children of this process, from /proc.
QList<qint64> ChildProcesses();

// This machine's name as the kernel keeps it.
QByteArray KernelHostName();
// What the resolver tool says of a name (`getent ahostsv4`, another program,
// not our calls): the IPv4 addresses in its order, each once, and the
// canonical name; both empty when the name has none.
struct GetentHost {
  QByteArray canonicalName;
  QList<QByteArray> addresses;
};
GetentHost GetentHostV4(const QByteArray &name);
// The name `getent hosts` gives an address; a null QByteArray when none.
QByteArray GetentNameOf(const QByteArray &address);
