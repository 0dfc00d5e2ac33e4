#include "Files.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string driveCFolder;

std::string Parent(const std::string &path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsDir(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Windows error code for a failed call on `path`.
int WinError(int err, const std::string &path) {
  switch (err) {
  case ENOENT:
  case ENOTDIR:
    return ParentFolderExists(path) ? 2 : 3;
  case EWOULDBLOCK:
    return 32;
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return 112;
  case EMFILE:
  case ENFILE:
    return 4;
  case ENAMETOOLONG:
    return 206;
  default:
    return 5;
  }
}

class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_;
};

} // namespace

bool ParentFolderExists(const std::string &localPath) {
  return IsDir(Parent(localPath));
}

void SetDriveCFolder(std::string folder) { driveCFolder = std::move(folder); }

const std::string &DriveCFolder() { return driveCFolder; }

std::string MapPath(const AnsiString &programPath) {
  std::string p = programPath;
  for (char &c : p)
    if (c == '\\')
      c = '/';
  if (p.size() >= 2 && (p[0] == 'C' || p[0] == 'c') && p[1] == ':') {
    if (driveCFolder.empty())
      throw EInOutError(3);
    return driveCFolder + (p.size() > 2 && p[2] != '/' ? "/" : "") +
           p.substr(2);
  }
  return p;
}

bool FileExists(const AnsiString &programPath) {
  struct stat st;
  return ::stat(MapPath(programPath).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileIsPrivate(const AnsiString &programPath) {
  struct stat st;
  return ::stat(MapPath(programPath).c_str(), &st) == 0 &&
         (st.st_mode & 077) == 0;
}

namespace {

// Follows symbolic links from `path` to the name they end at (which need not
// exist yet); a relative link is read from the link's own folder.
std::string FinalTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return path;
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0)
      return path;
    link.resize(static_cast<size_t>(n));
    path = link[0] == '/' ? link : Parent(path) + "/" + link;
  }
  return path; // a loop: the open then fails
}

std::string BaseName(const std::string &path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all bytes from the start of the file; 0 or the errno of the failure.
int WriteAll(int fd, const AnsiString &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A temporary that an earlier save left behind (it was killed before its
// rename) goes; one that another save is writing, and so holds locked, is a
// sharing violation.
void RemoveLeftover(const std::string &tmp) {
  Fd old(::open(tmp.c_str(),
                O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (old.get() < 0) {
    if (errno != ENOENT)
      ::unlink(tmp.c_str()); // not ours to read (a link, another user's)
    return;
  }
  if (::flock(old.get(), LOCK_EX | LOCK_NB) != 0)
    throw EInOutError(32);
  // Only the file just checked: the name may have been taken anew since.
  struct stat held, named;
  if (::fstat(old.get(), &held) == 0 && ::lstat(tmp.c_str(), &named) == 0 &&
      held.st_dev == named.st_dev && held.st_ino == named.st_ino)
    ::unlink(tmp.c_str());
}

// The new bytes go to ".<name>.new" beside the file, which is flushed and
// renamed over it. The fixed name means a killed save leaves at most one
// leftover, and the next save removes it.
void ReplaceByRename(const std::string &path, const struct stat *old,
                     const AnsiString &bytes) {
  const std::string tmp = Parent(path) + "/." + BaseName(path) + ".new";
  RemoveLeftover(tmp);
  // A new file gets 0666 less the umask from the kernel; a replacement
  // stays private until it has the old file's mode.
  Fd out(::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                old ? 0600 : 0666));
  if (out.get() < 0)
    throw EInOutError(errno == EEXIST ? 32 : WinError(errno, path));
  auto fail = [&](int err) {
    ::unlink(tmp.c_str());
    throw EInOutError(WinError(err, path));
  };
  if (::flock(out.get(), LOCK_EX | LOCK_NB) != 0)
    throw EInOutError(32); // another save opened it first: it is theirs
  if (int err = WriteAll(out.get(), bytes))
    fail(err);
  if (old) {
    // Owner and group where this user may give them; the mode always.
    if (::fchown(out.get(), old->st_uid, old->st_gid) != 0)
      (void)!::fchown(out.get(), static_cast<uid_t>(-1), old->st_gid);
    if (::fchmod(out.get(), old->st_mode & 07777) != 0)
      fail(errno);
  }
  // The bytes and the size reach the disk before the rename, so no crash
  // leaves a half-written file in place; the mode and owner go through the
  // file system's journal ahead of the rename. The folder is not flushed:
  // a crash right after the save may bring back the old file, whole.
  if (::fdatasync(out.get()) != 0)
    fail(errno);
  // The rename makes the new file whole or leaves the old one.
  if (::rename(tmp.c_str(), path.c_str()) != 0)
    fail(errno);
  out.reset(); // flushed and in place: nothing is left for close to report
}

// For a file this user may write in a folder they may not: the file itself
// is rewritten. Its new size is reserved first, so that a full disk fails
// before any old byte is touched.
void RewriteInPlace(const std::string &path, const struct stat &old,
                    const AnsiString &bytes) {
  Fd out(::open(path.c_str(),
                O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (out.get() < 0 || ::fstat(out.get(), &st) != 0)
    throw EInOutError(WinError(errno, path));
  if (st.st_dev != old.st_dev || st.st_ino != old.st_ino)
    throw EInOutError(32); // replaced by another program meanwhile
  const off_t size = static_cast<off_t>(bytes.size());
  if (size > st.st_size)
    if (int err = ::posix_fallocate(out.get(), 0, size)) {
      // What was reserved before the disk ran full goes again.
      (void)!::ftruncate(out.get(), st.st_size);
      throw EInOutError(WinError(err, path));
    }
  if (int err = WriteAll(out.get(), bytes))
    throw EInOutError(WinError(err, path));
  if (size < st.st_size && ::ftruncate(out.get(), size) != 0)
    throw EInOutError(WinError(errno, path));
  if (::fsync(out.get()) != 0 || ::close(out.release()) != 0)
    throw EInOutError(WinError(errno, path));
}

} // namespace

AnsiString ReadFileShared(const AnsiString &programPath) {
  const std::string path = MapPath(programPath);
  // Without blocking: a FIFO would wait for a writer in open() for good.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0)
    throw EInOutError(WinError(errno, path));
  struct stat st;
  if (::fstat(fd.get(), &st) != 0)
    throw EInOutError(WinError(errno, path));
  // A folder, FIFO, device or socket is no text file: not readable.
  if (!S_ISREG(st.st_mode))
    throw EInOutError(5);
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
    throw EInOutError(WinError(errno, path));
  AnsiString bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw EInOutError(WinError(errno, path));
    }
    if (n == 0)
      break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  if (::close(fd.release()) != 0)
    throw EInOutError(WinError(errno, path));
  return bytes;
}

void WriteFileSafely(const AnsiString &programPath, const AnsiString &bytes) {
  // Through a symbolic link the file it points to is replaced.
  const std::string path = FinalTarget(MapPath(programPath));
  const int flags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  Fd old(::open(path.c_str(), O_RDONLY | flags));
  if (old.get() < 0 && errno == EACCES)
    old.reset(::open(path.c_str(), O_WRONLY | flags)); // write-only rights
  struct stat st;
  if (old.get() >= 0) {
    if (::fstat(old.get(), &st) != 0)
      throw EInOutError(WinError(errno, path));
    // Only a plain file is replaced, and only when this user may write it
    // (the effective user: what the file's rights give them).
    if (!S_ISREG(st.st_mode))
      throw EInOutError(5);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      throw EInOutError(WinError(errno, path));
    // Held for the whole save: others may neither write nor save it.
    if (::flock(old.get(), LOCK_EX | LOCK_NB) != 0)
      throw EInOutError(WinError(errno, path));
  } else if (errno != ENOENT) {
    throw EInOutError(WinError(errno, path));
  }

  const bool exists = old.get() >= 0;
  if (exists && IsDir(Parent(path)) &&
      ::faccessat(AT_FDCWD, Parent(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    RewriteInPlace(path, st, bytes);
  else
    ReplaceByRename(path, exists ? &st : nullptr, bytes);
}
