#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

TempDriveC::TempDriveC() : dir_(std::make_unique<QTemporaryDir>()) {
  hadOld_ = qEnvironmentVariableIsSet("ORVALEX_DRIVE_C");
  oldValue_ = qgetenv("ORVALEX_DRIVE_C");
  QDir(dir_->path()).mkpath("Brenix");
  qputenv("ORVALEX_DRIVE_C", dir_->path().toLocal8Bit());
}

TempDriveC::~TempDriveC() {
  if (hadOld_)
    qputenv("ORVALEX_DRIVE_C", oldValue_);
  else
    qunsetenv("ORVALEX_DRIVE_C");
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
