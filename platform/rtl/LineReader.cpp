/*
 * Moves one cursor through the held bytes; AtListEnd only peeks, so it is asked before each
 * ReadLine, which itself does not stop at Ctrl-Z.
 */
#include "LineReader.h"

bool LineReader::AtListEnd() const {
  return pos_ >= bytes_.size() || bytes_[pos_] == '\r' || bytes_[pos_] == 26;
}

AnsiString LineReader::ReadLine() {
  AnsiString line;
  while (pos_ < bytes_.size()) {
    char c = bytes_[pos_++];
    if (c == '\n')
      break;
    if (c == '\r') {
      if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
        ++pos_;
        break;
      }
      continue; // a lone CR is left out
    }
    line.push_back(c);
  }
  return line;
}
