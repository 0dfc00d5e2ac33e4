/*
 * Formats address bytes as text and compares host texts exactly.
 */
#include "HostText.h"

#include <cstdio>

AnsiString FormatIPv4(const unsigned char bytes[4]) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2],
                bytes[3]);
  return text;
}

bool IsLocalHostText(const AnsiString &host, const AnsiString &ownAddress,
                     const AnsiString &reverseName) {
  return host == ownAddress || host == reverseName || host == "127.0.0.1" ||
         host == "LOCALHOST";
}
