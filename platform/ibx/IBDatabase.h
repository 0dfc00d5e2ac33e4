// The database components over the Firebird client library. The library is
// loaded at run time (dlopen), so the program starts where it is missing and
// reports that when a database component is made.
#pragma once

#include "rtl/SysUtils.h"
#include "vcl/Classes.h"

#include <functional>
#include <string>

class EIBError : public Exception {
public:
  using Exception::Exception;
  RTL_CLASS_NAME(EIBError)
};

// A failure on this side of the client library: library missing, misuse.
class EIBClientError : public EIBError {
public:
  using EIBError::EIBError;
  RTL_CLASS_NAME(EIBClientError)
};

// A failure the client library reports; the message is its own text.
class EIBInterBaseError : public EIBError {
public:
  EIBInterBaseError(AnsiString message, long ibErrorCode)
      : EIBError(std::move(message)), ibErrorCode_(ibErrorCode) {}
  long IBErrorCode() const { return ibErrorCode_; }
  RTL_CLASS_NAME(EIBInterBaseError)

private:
  long ibErrorCode_;
};

struct IBClientLibrary;
class TIBTransaction;

class TIBDatabase {
public:
  // Loads the client library; raises EIBClientError when it can't.
  TIBDatabase();
  // Detaches an open connection; a failure there is swallowed.
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase &) = delete;
  TIBDatabase &operator=(const TIBDatabase &) = delete;

  AnsiString DatabaseName() const { return databaseName_; }
  // Refused (EIBClientError) while connected.
  void SetDatabaseName(const AnsiString &name);

  // name=value lines; user_name and password go into the attach, empty
  // when a line is missing, so that the client library never takes them
  // from its environment (ISC_USER, ISC_PASSWORD).
  TStringList &Params() { return params_; }

  bool LoginPrompt = false; // there is no login box: kept, never used
  int SQLDialect = 3;       // the client's dialect, sent with the attach

  void SetDefaultTransaction(TIBTransaction *transaction) {
    defaultTransaction_ = transaction;
  }
  TIBTransaction *DefaultTransaction() const { return defaultTransaction_; }

  bool Connected() const { return handle_ != 0; }
  // Attaches or detaches; failures raise EIBInterBaseError. The client
  // library's calls leave the handling of SIGTERM, SIGINT and SIGHUP as
  // they found it (the library would put its own in place on the first
  // attach).
  void SetConnected(bool value);

  // Called after each successful attach.
  std::function<void()> AfterConnect;

  // The dialect of the open database, read when it was attached.
  int DBSQLDialect() const { return dbSQLDialect_; }

private:
  void Attach();
  void Detach();

  const IBClientLibrary *lib_;
  AnsiString databaseName_;
  TStringList params_;
  TIBTransaction *defaultTransaction_ = nullptr;
  unsigned int handle_ = 0; // isc_db_handle
  int dbSQLDialect_ = 0;
};

class TIBTransaction {
public:
  void SetDefaultDatabase(TIBDatabase *database) {
    defaultDatabase_ = database;
  }
  TIBDatabase *DefaultDatabase() const { return defaultDatabase_; }

private:
  TIBDatabase *defaultDatabase_ = nullptr;
};

// Tests only: the file name the next TIBDatabase loads (the message on
// failure still names libfbclient.so.2). "libfbclient.so.2" restores it.
void IBSetClientLibraryNameForTesting(const std::string &name);
