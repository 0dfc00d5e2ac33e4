// Files as the program names them ("C:\Brenix\Radios.txt"). Paths on drive
// C: live in a folder that the program hands in at start-up.
#pragma once

#include "SysUtils.h"

#include <string>

// The folder that stands for drive C:. While none is set, drive C: is
// missing: its paths fail as Windows' "path not found" (EInOutError 3).
void SetDriveCFolder(std::string folder);
const std::string &DriveCFolder();

// The local path of a program path ("C:\Brenix\X" -> <drive C>/Brenix/X).
std::string MapPath(const AnsiString &programPath);

// True for an existing file; a folder of that name does not count.
bool FileExists(const AnsiString &programPath);

bool DeleteFile(const AnsiString &programPath);

// True when the folder that a local path lies in exists: Windows answers
// "file not found" (2) then, and "path not found" (3) when it does not.
bool ParentFolderExists(const std::string &localPath);

// True when neither group nor others may read or write the file.
bool FileIsPrivate(const AnsiString &programPath);

// Opens the file for reading with read sharing (others may read, not write),
// takes all its bytes and closes it. Throws EInOutError with the Windows code.
AnsiString ReadFileShared(const AnsiString &programPath);

// Replaces the file whole: the bytes go to a new file in the same folder,
// which is flushed and renamed over the old one. On any failure the old file
// stays as it was, the new one is removed, and EInOutError is thrown.
void WriteFileSafely(const AnsiString &programPath, const AnsiString &bytes);

// Line reading over a file's bytes: before each line the next character is
// looked at; the end of the bytes, a CR or a Ctrl-Z ends the list. A line
// ends at LF or CR LF; a CR that no LF follows is left out of the line.
class LineReader {
public:
  explicit LineReader(AnsiString bytes) : bytes_(std::move(bytes)) {}
  bool AtListEnd() const;
  AnsiString ReadLine();

private:
  AnsiString bytes_;
  size_t pos_ = 0;
};

// A text file opened for reading with read sharing, read by Line reading.
class TextFileIn : public LineReader {
public:
  explicit TextFileIn(const AnsiString &programPath)
      : LineReader(ReadFileShared(programPath)) {}
};
