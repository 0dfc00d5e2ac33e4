#include "Files.h"

#include <cerrno>
#include <cstdlib>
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

bool DeleteFile(const AnsiString &programPath) {
  return ::unlink(MapPath(programPath).c_str()) == 0;
}

bool FileIsPrivate(const AnsiString &programPath) {
  struct stat st;
  return ::stat(MapPath(programPath).c_str(), &st) == 0 &&
         (st.st_mode & 077) == 0;
}

AnsiString ReadFileShared(const AnsiString &programPath) {
  const std::string path = MapPath(programPath);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    throw EInOutError(WinError(errno, path));
  if (IsDir(path))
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
  const std::string path = MapPath(programPath);
  mode_t mode = 0666;
  Fd old(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (old.get() >= 0) {
    struct stat st;
    if (::fstat(old.get(), &st) != 0)
      throw EInOutError(WinError(errno, path));
    // A folder, or a file with no write bit (the read-only attribute).
    if (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0)
      throw EInOutError(5);
    if (::flock(old.get(), LOCK_EX | LOCK_NB) != 0)
      throw EInOutError(WinError(errno, path));
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    throw EInOutError(WinError(errno, path));
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }

  std::string tmpl =
      Parent(path) + "/." +
      path.substr(path.rfind('/') == std::string::npos ? 0
                                                       : path.rfind('/') + 1) +
      ".XXXXXX";
  Fd tmp(::mkostemp(tmpl.data(), O_CLOEXEC));
  if (tmp.get() < 0)
    throw EInOutError(WinError(errno, path));
  auto fail = [&](int err) {
    ::unlink(tmpl.c_str());
    throw EInOutError(WinError(err, path));
  };
  ::flock(tmp.get(), LOCK_EX | LOCK_NB);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(tmp.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fchmod(tmp.get(), mode) != 0 || ::fsync(tmp.get()) != 0)
    fail(errno);
  if (::close(tmp.release()) != 0)
    fail(errno);
  // The rename makes the new file whole or leaves the old one; the new
  // file's bytes were flushed first, so no crash leaves it half written.
  if (::rename(tmpl.c_str(), path.c_str()) != 0)
    fail(errno);
}

bool LineReader::AtListEnd() const {
  return pos_ >= bytes_.size() || bytes_[pos_] == '\r' || bytes_[pos_] == 26;
}

AnsiString LineReader::ReadLine() {
  AnsiString line;
  while (pos_ < bytes_.size()) {
    char c = bytes_[pos_++];
    if (c == '\n')
      break;
    if (c == '\r') {
      if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
        ++pos_;
        break;
      }
      continue; // a lone CR is left out
    }
    line.push_back(c);
  }
  return line;
}
