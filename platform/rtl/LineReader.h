// Reading text lines out of a file's bytes, the way the program's text files
// are read: before each line the next character is looked at; the end of the
// bytes, a CR or a Ctrl-Z ends the list. A line ends at LF or CR LF; a CR
// that no LF follows is left out of the line; the last line needs no end.
#pragma once

#include "SysUtils.h"

#include <cstddef>

class LineReader {
public:
  explicit LineReader(AnsiString bytes) : bytes_(std::move(bytes)) {}
  bool AtListEnd() const;
  AnsiString ReadLine();
  // Where the next line begins: once AtListEnd(), the bytes from here on
  // are the part of the file that was not read.
  size_t Position() const { return pos_; }

private:
  AnsiString bytes_;
  size_t pos_ = 0;
};
