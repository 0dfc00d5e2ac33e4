// The local-host rules: this machine's address, the name of an address, and
// closing and starting the local server program.
#pragma once

#include "rtl/SysUtils.h"

// "a.b.c.d" for an IPv4 address in network order.
AnsiString FormatIPv4(const unsigned char bytes[4]);

// True when host names this machine: it equals, byte for byte, the machine's
// own address, the address's reverse name, "127.0.0.1" or "LOCALHOST".
bool IsLocalHostText(const AnsiString &host, const AnsiString &ownAddress,
                     const AnsiString &reverseName);

// This machine's first IPv4 address. Throws Exception when the machine's
// name does not resolve to one.
AnsiString GetLocalAddress();

// The host name of an IPv4 address; when none is found, a text that says so;
// "" when Winsock cannot start.
AnsiString ResolveHostName(const AnsiString &address);

// Asks the local server program to close and gives it three seconds to do
// so; returns at once when it is not running.
void CloseLocalServer();

// Starts the local server program, hidden; whether it started is not known.
void StartLocalServer();
