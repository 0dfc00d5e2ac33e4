// The local-host comparison and the own address's text: plain rules on
// texts, no lookup.
#pragma once

#include "rtl/SysUtils.h"

// "a.b.c.d" for an IPv4 address in network order.
AnsiString FormatIPv4(const unsigned char bytes[4]);

// True when host names this machine: it equals, byte for byte, the machine's
// own address, the address's reverse name, "127.0.0.1" or "LOCALHOST".
bool IsLocalHostText(const AnsiString &host, const AnsiString &ownAddress,
                     const AnsiString &reverseName);
