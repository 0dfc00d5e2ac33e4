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

// True when the folder that a local path lies in exists: Windows answers
// "file not found" (2) then, and "path not found" (3) when it does not.
bool ParentFolderExists(const std::string &localPath);

// True when neither group nor others may read or write the file.
bool FileIsPrivate(const AnsiString &programPath);

// Opens the file for reading with read sharing (others may read, not write),
// takes all its bytes and closes it. It never waits: a file that is not a
// plain file (a folder, FIFO, device or socket) is not read and fails as an
// unreadable one, with access denied (5). Throws EInOutError with the
// Windows code.
AnsiString ReadFileShared(const AnsiString &programPath);

// Replaces the file whole, as far as this user may write the file itself:
// - a file they may not write (or that is no plain file) fails with access
//   denied (5) and stays as it was;
// - otherwise the bytes go to ".<name>.new" in the same folder, which is
//   flushed, given the old file's mode (and owner and group where the user
//   may) and renamed over the old one; on any failure the old file stays as
//   it was and the new one is removed; a leftover of a killed save goes;
// - in a folder they may not write, a file they may write is rewritten in
//   place after its new size has been reserved, and flushed;
// - through a symbolic link, the file it points to is replaced.
// Throws EInOutError with the Windows code.
void WriteFileSafely(const AnsiString &programPath, const AnsiString &bytes);
