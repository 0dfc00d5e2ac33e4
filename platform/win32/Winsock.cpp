#include "Winsock.h"

#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

namespace winsock {

namespace {

constexpr int kSocketError = -1;
constexpr int kSysNotReady = 10091; // WSASYSNOTREADY

std::mutex mutex;
int startCount = 0;
unsigned short lastVersion = 0;
bool failStartup = false;
std::optional<std::string> hostNameOverride;

bool Started() {
  std::lock_guard<std::mutex> lock(mutex);
  return startCount > 0;
}

} // namespace

int WSAStartup(unsigned short version) {
  std::lock_guard<std::mutex> lock(mutex);
  lastVersion = version;
  if (failStartup)
    return kSysNotReady;
  ++startCount;
  return 0;
}

int WSACleanup() {
  std::lock_guard<std::mutex> lock(mutex);
  if (startCount == 0)
    return kSocketError;
  --startCount;
  return 0;
}

int StartCount() {
  std::lock_guard<std::mutex> lock(mutex);
  return startCount;
}

unsigned short LastRequestedVersion() {
  std::lock_guard<std::mutex> lock(mutex);
  return lastVersion;
}

void SetStartupFailureForTesting(bool fail) {
  std::lock_guard<std::mutex> lock(mutex);
  failStartup = fail;
}

void SetHostNameForTesting(const char *name_or_null) {
  std::lock_guard<std::mutex> lock(mutex);
  if (name_or_null)
    hostNameOverride = name_or_null;
  else
    hostNameOverride.reset();
}

int gethostname(char *name, int len) {
  if (!Started() || !name || len <= 0)
    return kSocketError;
  std::optional<std::string> override;
  {
    std::lock_guard<std::mutex> lock(mutex);
    override = hostNameOverride;
  }
  if (!override)
    return ::gethostname(name, static_cast<size_t>(len)) == 0 ? 0
                                                              : kSocketError;
  // Winsock's answer when the name and its zero do not fit.
  if (override->size() + 1 > static_cast<size_t>(len))
    return kSocketError;
  std::memcpy(name, override->c_str(), override->size() + 1);
  return 0;
}

struct hostent *gethostbyname(const char *name) {
  if (!Started() || !name)
    return nullptr;
  return ::gethostbyname(name);
}

unsigned long inet_addr(const char *cp) {
  return cp ? static_cast<unsigned long>(::inet_addr(cp)) : INADDR_NONE;
}

struct hostent *gethostbyaddr(const char *addr, int len, int type) {
  if (!Started() || !addr || len < 0)
    return nullptr;
  return ::gethostbyaddr(addr, static_cast<socklen_t>(len), type);
}

} // namespace winsock
