// The class library's exceptions and the small text helpers the program uses.
// Texts are AnsiString: bytes in the Windows ANSI code page (Windows-1252).
#pragma once

#include <exception>
#include <string>

using AnsiString = std::string;

#define RTL_CLASS_NAME(Name)                                                   \
  const char *ClassName() const override { return #Name; }

class Exception : public std::exception {
public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString &Message() const { return message_; }
  const char *what() const noexcept override { return message_.c_str(); }
  virtual const char *ClassName() const { return "Exception"; }

private:
  AnsiString message_;
};

// A failed open, read, write or close of a file; ErrorCode is the Windows
// error code (2 file not found, 3 path not found, 5 access denied, 32
// sharing violation, 112 disk full).
class EInOutError : public Exception {
public:
  explicit EInOutError(int code);
  int ErrorCode() const { return code_; }
  RTL_CLASS_NAME(EInOutError)

private:
  int code_;
};

class EFOpenError : public Exception {
public:
  using Exception::Exception;
  RTL_CLASS_NAME(EFOpenError)
};

class EStringListError : public Exception {
public:
  using Exception::Exception;
  RTL_CLASS_NAME(EStringListError)
};

// "List index out of bounds (%d)"
[[noreturn]] void ListIndexError(int index);

// The class library's message for an I/O error code.
AnsiString InOutErrorMessage(int code);

// Removes every character with a code from 0 to 32 at both ends.
AnsiString Trim(const AnsiString &s);

// Case-insensitive whole-text comparison of two ANSI texts.
bool AnsiSameText(const AnsiString &a, const AnsiString &b);

// Lower case by the ANSI code page's rules; other characters stay.
AnsiString AnsiLowerCase(const AnsiString &s);

// Case-insensitive "s begins with prefix".
bool AnsiStartsText(const AnsiString &prefix, const AnsiString &s);
