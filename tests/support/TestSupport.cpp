#include "TestSupport.h"

#include "rtl/Files.h"

#include <QDir>
#include <QFile>
#include <QtTest>

TempDriveC::TempDriveC() : dir_(std::make_unique<QTemporaryDir>()) {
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
