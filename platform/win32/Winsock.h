// The Winsock calls the program makes to learn this machine's address and
// the name of an address. They keep Winsock's names, so they live in their
// own namespace: the C library already owns gethostname and the others.
#pragma once

#include <netdb.h>      // struct hostent
#include <sys/socket.h> // AF_INET

namespace winsock {

// A version as Winsock wants it: the major number in the low byte.
constexpr unsigned short MAKEWORD(unsigned char low, unsigned char high) {
  return static_cast<unsigned short>(low | (high << 8));
}

// 0 when started. Every start that succeeds counts; WSACleanup takes one off
// and fails (non-zero) when nothing is started.
int WSAStartup(unsigned short version);
int WSACleanup();

// The name calls, over the C library's getaddrinfo and getnameinfo. As with
// Winsock, they fail (-1 or nullptr) while nothing is started, and an entry
// stays valid until the same thread's next call. An entry holds IPv4
// addresses only.
int gethostname(char *name, int len);
struct hostent *gethostbyname(const char *name);
unsigned long inet_addr(const char *cp);
struct hostent *gethostbyaddr(const char *addr, int len, int type);

// For tests: the number of starts not yet cleaned up; the version the last
// start asked for; a start that fails
// (non-zero, the count stays); the name gethostname reports (nullptr: the
// machine's own again).
int StartCount();
unsigned short LastRequestedVersion();
void SetStartupFailureForTesting(bool fail);
void SetHostNameForTesting(const char *name_or_null);

} // namespace winsock
