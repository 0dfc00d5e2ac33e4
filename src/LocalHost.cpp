/*
 * Looks up this machine's address and host names through Winsock, and controls the server program
 * by its window title. Each successful WSAStartup is paired with one WSACleanup on every way out.
 * The entry a lookup returns belongs to the thread and is reused, so its text is copied before the
 * function returns.
 */
#include "LocalHost.h"

#include "Installation.h"
#include "win32/Windows.h"
#include "win32/Winsock.h"

#include <cstdint>
#include <cstring>

namespace {

[[noreturn]] void NoLocalAddress() {
  throw Exception("N\xE3o foi poss\xEDvel determinar o endere\xE7o desta "
                  "m\xE1quina.");
}

} // namespace

AnsiString GetLocalAddress() {
  // Without Winsock there is no lookup, and no cleanup is owed.
  if (winsock::WSAStartup(winsock::MAKEWORD(2, 0)) != 0)
    NoLocalAddress();
  char name[255];
  std::memset(name, 0, sizeof name);
  if (winsock::gethostname(name, 255) != 0) {
    winsock::WSACleanup();
    NoLocalAddress();
  }
  // strnlen stays inside the buffer even if a cut-off name left no closing zero.
  const AnsiString hostName(name, strnlen(name, sizeof name));
  const hostent *entry = winsock::gethostbyname(hostName.c_str());
  if (!entry || entry->h_length != 4 || !entry->h_addr_list ||
      !entry->h_addr_list[0]) {
    winsock::WSACleanup();
    NoLocalAddress();
  }
  const AnsiString address = FormatIPv4(
      reinterpret_cast<const unsigned char *>(entry->h_addr_list[0]));
  winsock::WSACleanup();
  return address;
}

AnsiString ResolveHostName(const AnsiString &address) {
  if (winsock::WSAStartup(winsock::MAKEWORD(1, 1)) != 0)
    return "";
  // The four bytes in network order, whatever the width of the result.
  const auto addr =
      static_cast<std::uint32_t>(winsock::inet_addr(address.c_str()));
  const hostent *entry =
      winsock::gethostbyaddr(reinterpret_cast<const char *>(&addr), 4, AF_INET);
  if (entry && entry->h_name) {
    AnsiString name = entry->h_name;
    winsock::WSACleanup();
    return name;
  }
  winsock::WSACleanup();
  return "Host inv\xE1lido ou n\xE3o encontrado";
}

void CloseLocalServer() {
  if (FindWindowA(nullptr, "Servidor") == 0)
    return;
  // The window is searched again; if it has gone meanwhile, the handle is 0 and nothing is posted.
  PostMessageA(FindWindowA(nullptr, "Servidor"), WM_CLOSE, 0, 0);
  // Posting does not wait for the program, so this pause does, always for the full time.
  Sleep(3000);
}

void StartLocalServer() { WinExec(kServidorExe.c_str(), SW_HIDE); }
