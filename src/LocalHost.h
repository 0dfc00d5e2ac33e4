// This machine's address, the name of an address, and closing and starting
// the local server program.
#pragma once

#include "HostText.h"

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
