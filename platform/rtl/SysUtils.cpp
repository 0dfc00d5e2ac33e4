/*
 * Builds the exceptions' message texts and handles ANSI text, going through Unicode wherever
 * letter case matters.
 */
#include "SysUtils.h"

#include "CodePage.h"

AnsiString InOutErrorMessage(int code) {
  switch (code) {
  case 2:
    return "File not found";
  case 3:
    return "Invalid filename";
  case 4:
    return "Too many open files";
  case 5:
    return "File access denied";
  case 100:
    return "Read beyond end of file";
  case 101:
    return "Disk full";
  default:
    return "I/O error " + std::to_string(code);
  }
}

EInOutError::EInOutError(int code)
    : Exception(InOutErrorMessage(code)), code_(code) {}

void ListIndexError(int index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) +
                         ")");
}

AnsiString Trim(const AnsiString &s) {
  size_t b = 0, e = s.size();
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
  // trimmed as blanks.
  while (b < e && static_cast<unsigned char>(s[b]) <= 32)
    ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
    --e;
  return s.substr(b, e - b);
}

bool AnsiSameText(const AnsiString &a, const AnsiString &b) {
  // Each byte decodes to one character, so texts of different length are unequal without
  // converting them.
  if (a.size() != b.size())
    return false;
  return AnsiToUnicode(a).compare(AnsiToUnicode(b), Qt::CaseInsensitive) == 0;
}

AnsiString AnsiLowerCase(const AnsiString &s) {
  AnsiString out;
  out.reserve(s.size());
  // Byte by byte, so a letter whose lower case has no byte stays as it was.
  for (char c : s) {
    AnsiString one(1, c);
    AnsiString low = UnicodeToAnsi(AnsiToUnicode(one).toLower());
    // A '?' that did not start as one means the lower case has no byte, so the original is kept;
    // the size test does the same for a lower case of several characters.
    out += (low.size() == 1 && low != "?") || c == '?' ? low : one;
  }
  return out;
}

bool AnsiStartsText(const AnsiString &prefix, const AnsiString &s) {
  return prefix.size() <= s.size() &&
         AnsiSameText(prefix, s.substr(0, prefix.size()));
}
