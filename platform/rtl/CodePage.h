// Windows-1252 <-> Unicode. Total and exact: every byte decodes to one
// character and encodes back to the same byte; a character with no byte in
// the code page encodes as '?'.
#pragma once

#include "SysUtils.h"

#include <QString>

QString AnsiToUnicode(const AnsiString &ansi);
AnsiString UnicodeToAnsi(const QString &text);
