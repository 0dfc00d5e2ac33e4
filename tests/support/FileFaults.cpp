/*
 * Each constructor here brings about one condition through system calls, and its destructor puts
 * back or closes what it changed. A step that fails is not reported by an exception but leaves
 * set(), locked() or active() false, so a test has to ask before it relies on the condition.
 */
#include "FileFaults.h"

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  if (::getrlimit(RLIMIT_FSIZE, &old_) != 0)
    return;
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lower = old_;
  // Only the soft limit goes down; the hard one stays, so the destructor may raise the soft one
  // again without privileges.
  lower.rlim_cur = bytes;
  set_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (oldHandler_ == nullptr && !set_)
    return;
  ::setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}

HeldFile::HeldFile(const QString &path)
    : fd_(::open(path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC)) {
  // The lock belongs to this open file description, so even another open of the file within this
  // process conflicts with it. LOCK_NB makes a lock held elsewhere show as false instead of
  // waiting.
  locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

HeldFile::~HeldFile() {
  if (fd_ >= 0)
    ::close(fd_);
}

uid_t OrdinaryUser::Uid() {
  const struct passwd *pw = ::getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}

gid_t OrdinaryUser::Gid() {
  const struct passwd *pw = ::getpwnam("nobody");
  return pw ? pw->pw_gid : 65534;
}

gid_t OrdinaryUser::SecondGid() {
  const struct group *gr = ::getgrnam("users");
  return gr ? gr->gr_gid : 100;
}

OrdinaryUser::OrdinaryUser() : egid_(::getegid()), euid_(::geteuid()) {
  const int n = ::getgroups(0, nullptr);
  groups_.resize(n > 0 ? static_cast<size_t>(n) : 0);
  if (n > 0 && ::getgroups(n, groups_.data()) != n)
    return;
  const gid_t gid = Gid();
  const gid_t groups[] = {gid, SecondGid()};
  // Groups and group first: they need the capabilities that the user's
  // switch takes away.
  if (::setgroups(2, groups) != 0 || ::setegid(gid) != 0)
    return;
  active_ = ::seteuid(Uid()) == 0;
}

OrdinaryUser::~OrdinaryUser() {
  // Root's effective user first, which gives the capabilities back.
  ::seteuid(euid_);
  ::setegid(egid_);
  ::setgroups(groups_.size(), groups_.data());
}
