#include "Winsock.h"

#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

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

// Winsock keeps the entry it gives out per thread, until the thread's next
// call; so do we.
struct HostEntry {
  hostent entry{};
  std::string name;
  std::vector<in_addr> addresses;
  std::vector<char *> addressList;
  char *noAliases[1] = {nullptr};

  hostent *Fill(std::string officialName, std::vector<in_addr> list) {
    name = std::move(officialName);
    addresses = std::move(list);
    addressList.clear();
    for (in_addr &a : addresses)
      addressList.push_back(reinterpret_cast<char *>(&a));
    addressList.push_back(nullptr);
    entry.h_name = name.data();
    entry.h_aliases = noAliases;
    entry.h_addrtype = AF_INET;
    entry.h_length = 4;
    entry.h_addr_list = addressList.data();
    return &entry;
  }
};

thread_local HostEntry threadEntry;

// The entry of an IPv4 host: its canonical name and its addresses in the
// resolver's order; nullptr when the name has none.
struct hostent *gethostbyname(const char *name) {
  if (!Started() || !name)
    return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM; // one result per address
  hints.ai_flags = AI_CANONNAME;
  addrinfo *result = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &result) != 0)
    return nullptr;
  std::string official = result->ai_canonname ? result->ai_canonname : name;
  std::vector<in_addr> addresses;
  for (const addrinfo *a = result; a; a = a->ai_next)
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in))
      addresses.push_back(
          reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr);
  ::freeaddrinfo(result);
  if (addresses.empty())
    return nullptr;
  return threadEntry.Fill(std::move(official), std::move(addresses));
}

unsigned long inet_addr(const char *cp) {
  return cp ? static_cast<unsigned long>(::inet_addr(cp)) : INADDR_NONE;
}

// The entry of an IPv4 address with the host's name; nullptr when the
// address has no name. Only AF_INET with 4 bytes is known.
struct hostent *gethostbyaddr(const char *addr, int len, int type) {
  if (!Started() || !addr || len != 4 || type != AF_INET)
    return nullptr;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  std::memcpy(&sa.sin_addr, addr, 4);
  char host[NI_MAXHOST];
  if (::getnameinfo(reinterpret_cast<const sockaddr *>(&sa), sizeof sa, host,
                    sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
    return nullptr;
  return threadEntry.Fill(host, {sa.sin_addr});
}

} // namespace winsock
