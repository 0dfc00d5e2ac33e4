// Shared pieces of the test programs.
#pragma once

#include "rtl/SysUtils.h"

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
