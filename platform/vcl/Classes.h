// String lists of the class library.
#pragma once

#include "rtl/SysUtils.h"

#include <vector>

class TStrings {
public:
  virtual ~TStrings() = default;
  virtual int Count() const = 0;
  virtual AnsiString Get(int index) const = 0;
  virtual void Put(int index, const AnsiString &s) = 0;
  virtual int Add(const AnsiString &s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  // Index of the first item equal to s, letter case ignored; -1 for none.
  virtual int IndexOf(const AnsiString &s) const;
};

class TStringList : public TStrings {
public:
  int Count() const override { return static_cast<int>(items_.size()); }
  AnsiString Get(int index) const override;
  void Put(int index, const AnsiString &s) override;
  int Add(const AnsiString &s) override;
  void Delete(int index) override;
  void Clear() override { items_.clear(); }

  // The whole text: lines split at CR, LF or CR LF, up to a NUL character.
  void SetText(const AnsiString &text);
  // Every line followed by CR LF.
  AnsiString Text() const;

  // Raises EFOpenError "Cannot open file %s" when the file can't be opened.
  void LoadFromFile(const AnsiString &programPath);
  // Replaces the file whole through WriteFileSafely; raises EInOutError.
  void SaveToFile(const AnsiString &programPath) const;

private:
  std::vector<AnsiString> items_;
};
