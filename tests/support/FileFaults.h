// Faults a file meets on a real machine, made for one scope of a test and
// undone on every way out of it.
#pragma once

#include <QString>

#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// Lowers the size a file of this process may grow to; a write beyond it
// fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;
  bool set() const { return set_; }

private:
  struct rlimit old_ {};
  void (*oldHandler_)(int) = nullptr;
  bool set_ = false;
};

// Another program holding the file open for writing: an exclusive lock of
// its own on it.
class HeldFile {
public:
  explicit HeldFile(const QString &path);
  ~HeldFile();
  HeldFile(const HeldFile &) = delete;
  HeldFile &operator=(const HeldFile &) = delete;
  bool locked() const { return locked_; }

private:
  int fd_;
  bool locked_ = false;
};

// While it lives, the process acts as the ordinary user "nobody": its
// effective user and group are nobody's, its groups nobody's own and
// "users" (a second one, so that a file's group other than the user's own
// can show), and with the effective user root's capabilities go, so the
// kernel grants only an ordinary user's file rights. The real user stays
// root, so that the destructor can switch back.
class OrdinaryUser {
public:
  OrdinaryUser();
  ~OrdinaryUser();
  OrdinaryUser(const OrdinaryUser &) = delete;
  OrdinaryUser &operator=(const OrdinaryUser &) = delete;
  bool active() const { return active_; }
  static uid_t Uid();
  static gid_t Gid();
  static gid_t SecondGid();

private:
  std::vector<gid_t> groups_;
  gid_t egid_ = 0;
  uid_t euid_ = 0;
  bool active_ = false;
};
