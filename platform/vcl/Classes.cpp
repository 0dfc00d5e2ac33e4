/*
 * Keeps the items in a vector and passes whole files through SetText and Text. Loading and then
 * saving therefore turns every line end into CR LF and drops whatever followed a NUL.
 */
#include "Classes.h"

#include "rtl/Files.h"

int TStrings::IndexOf(const AnsiString &s) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (AnsiSameText(Get(i), s))
      return i;
  return -1;
}

AnsiString TStringList::Get(int index) const {
  if (index < 0 || index >= Count())
    ListIndexError(index);
  return items_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, const AnsiString &s) {
  if (index < 0 || index >= Count())
    ListIndexError(index);
  items_[static_cast<size_t>(index)] = s;
}

int TStringList::Add(const AnsiString &s) {
  items_.push_back(s);
  return Count() - 1;
}

void TStringList::Delete(int index) {
  // ListIndexError throws, so erase is never reached with an index outside the list.
  if (index < 0 || index >= Count())
    ListIndexError(index);
  items_.erase(items_.begin() + index);
}

void TStringList::SetText(const AnsiString &text) {
  items_.clear();
  const size_t end =
      text.find('\0') == AnsiString::npos ? text.size() : text.find('\0');
  size_t pos = 0;
  while (pos < end) {
    size_t start = pos;
    while (pos < end && text[pos] != '\r' && text[pos] != '\n')
      ++pos;
    items_.push_back(text.substr(start, pos - start));
    // CR and LF together count as one end: "A\r\nB" gives two items, "A\n\nB" three with an empty
    // one between. An end after the last line adds no item.
    if (pos < end && text[pos] == '\r')
      ++pos;
    if (pos < end && text[pos] == '\n')
      ++pos;
  }
}

AnsiString TStringList::Text() const {
  AnsiString out;
  for (const auto &s : items_)
    out += s + "\r\n";
  return out;
}

void TStringList::LoadFromFile(const AnsiString &programPath) {
  AnsiString bytes;
  try {
    bytes = ReadFileShared(programPath);
  } catch (const EInOutError &) {
    // Any read failure, a sharing violation too, arrives here before SetText clears the items, so
    // the list keeps its old content.
    throw EFOpenError("Cannot open file " + programPath);
  }
  SetText(bytes);
}

void TStringList::SaveToFile(const AnsiString &programPath) const {
  WriteFileSafely(programPath, Text());
}
