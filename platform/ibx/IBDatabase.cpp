#include "ibx/IBDatabase.h"

#include <ibase.h>

#include <dlfcn.h>
#include <signal.h>

#include <iterator>
#include <map>
#include <mutex>
#include <type_traits>

static_assert(std::is_same_v<isc_db_handle, unsigned int>,
              "TIBDatabase keeps the handle as unsigned int");

namespace {

const char kDefaultLibrary[] = "libfbclient.so.2";
const char kLibraryMissing[] =
    "InterBase library libfbclient.so.2 not found in the path. Please install "
    "InterBase to use this functionality";

} // namespace

// The entry points of one loaded client library. Loaded once per file name
// and kept until the process ends: the library starts threads of its own,
// so unloading it is not safe.
struct IBClientLibrary {
  decltype(&isc_attach_database) attach;
  decltype(&isc_detach_database) detach;
  decltype(&isc_database_info) databaseInfo;
  decltype(&fb_interpret) interpret;
};

namespace {

std::mutex libraryMutex;
std::string libraryName = kDefaultLibrary;
std::map<std::string, IBClientLibrary> loadedLibraries;

const IBClientLibrary &LoadClientLibrary() {
  std::lock_guard lock(libraryMutex);
  auto found = loadedLibraries.find(libraryName);
  if (found != loadedLibraries.end())
    return found->second;
  void *handle = dlopen(libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    throw EIBClientError(kLibraryMissing);
  auto resolve = [handle](auto &entry, const char *symbol) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
        dlsym(handle, symbol));
    return entry != nullptr;
  };
  IBClientLibrary lib{};
  if (!resolve(lib.attach, "isc_attach_database") ||
      !resolve(lib.detach, "isc_detach_database") ||
      !resolve(lib.databaseInfo, "isc_database_info") ||
      !resolve(lib.interpret, "fb_interpret")) {
    dlclose(handle);
    throw EIBClientError(kLibraryMissing);
  }
  return loadedLibraries.emplace(libraryName, lib).first->second;
}

// The library's own text for a status vector, one line per message.
[[noreturn]] void RaiseStatus(const IBClientLibrary &lib,
                              const ISC_STATUS *status) {
  AnsiString text;
  char line[1024];
  const ISC_STATUS *cursor = status;
  while (lib.interpret(line, sizeof line, &cursor) > 0) {
    if (!text.empty())
      text += "\r\n";
    text += line;
  }
  long ibErrorCode = status[0] == isc_arg_gds ? status[1] : 0;
  throw EIBInterBaseError(text, ibErrorCode);
}

// The client library puts its own handlers for SIGTERM and SIGINT in place
// on its first attach (calling on to handlers that were there before) and
// then swallows the signals: `kill` would no longer end the program. Around
// each call into the library the handling of the signals that end a program
// is saved and put back.
class KeepSignalHandling {
public:
  KeepSignalHandling() {
    for (size_t i = 0; i < std::size(kSignals); ++i)
      sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  ~KeepSignalHandling() {
    for (size_t i = 0; i < std::size(kSignals); ++i)
      sigaction(kSignals[i], &saved_[i], nullptr);
  }
  KeepSignalHandling(const KeepSignalHandling &) = delete;
  KeepSignalHandling &operator=(const KeepSignalHandling &) = delete;

private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction saved_[std::size(kSignals)];
};

// The value of the first name=value line with that name (case ignored).
bool ParamValue(const TStringList &params, const AnsiString &name,
                AnsiString &value) {
  for (int i = 0; i < params.Count(); ++i) {
    const AnsiString line = params.Get(i);
    const auto eq = line.find('=');
    if (eq != AnsiString::npos && AnsiSameText(line.substr(0, eq), name)) {
      value = line.substr(eq + 1);
      return true;
    }
  }
  return false;
}

void AddDpbString(AnsiString &dpb, char item, const AnsiString &value) {
  if (value.size() > 255)
    throw EIBClientError("Database parameter too long");
  dpb += item;
  dpb += static_cast<char>(value.size());
  dpb += value;
}

void AddDpbNumber(AnsiString &dpb, char item, int value) {
  dpb += item;
  dpb += static_cast<char>(4);
  for (int i = 0; i < 4; ++i) // little-endian, as the library reads it
    dpb += static_cast<char>((static_cast<unsigned>(value) >> (8 * i)) & 0xff);
}

} // namespace

void IBSetClientLibraryNameForTesting(const std::string &name) {
  std::lock_guard lock(libraryMutex);
  libraryName = name;
}

TIBDatabase::TIBDatabase() : lib_(&LoadClientLibrary()) {}

TIBDatabase::~TIBDatabase() {
  if (!Connected())
    return;
  KeepSignalHandling keep;
  ISC_STATUS_ARRAY status;
  isc_db_handle handle = handle_;
  lib_->detach(status, &handle);
}

void TIBDatabase::SetDatabaseName(const AnsiString &name) {
  if (Connected())
    throw EIBClientError("Cannot perform operation -- DB is currently open");
  databaseName_ = name;
}

void TIBDatabase::SetConnected(bool value) {
  if (value == Connected())
    return;
  if (value) {
    Attach();
    if (AfterConnect)
      AfterConnect();
  } else {
    Detach();
  }
}

void TIBDatabase::Attach() {
  // Both items always go, empty when not given: the client library takes an
  // item that is left out from ISC_USER or ISC_PASSWORD.
  AnsiString dpb(1, static_cast<char>(isc_dpb_version1));
  AnsiString userName, password;
  ParamValue(params_, "user_name", userName);
  ParamValue(params_, "password", password);
  AddDpbString(dpb, isc_dpb_user_name, userName);
  AddDpbString(dpb, isc_dpb_password, password);
  AddDpbNumber(dpb, isc_dpb_sql_dialect, SQLDialect);

  KeepSignalHandling keep;
  ISC_STATUS_ARRAY status;
  isc_db_handle handle = 0;
  if (lib_->attach(status, static_cast<short>(databaseName_.size()),
                   databaseName_.c_str(), &handle,
                   static_cast<short>(dpb.size()), dpb.data()))
    RaiseStatus(*lib_, status);

  const char items[] = {isc_info_db_sql_dialect, isc_info_end};
  char result[32] = {};
  if (lib_->databaseInfo(status, &handle, sizeof items, items, sizeof result,
                         result)) {
    ISC_STATUS_ARRAY ignored;
    lib_->detach(ignored, &handle);
    RaiseStatus(*lib_, status);
  }
  // Reply: item, 2-byte length, value; all little-endian. A server that
  // does not know the item only has dialect 1.
  int dialect = 1;
  const auto *p = reinterpret_cast<const unsigned char *>(result);
  if (p[0] == isc_info_db_sql_dialect) {
    const int length = p[1] | (p[2] << 8);
    int value = 0;
    for (int i = 0; i < length && i < 4; ++i)
      value |= p[3 + i] << (8 * i);
    dialect = value;
  }
  handle_ = handle;
  dbSQLDialect_ = dialect;
}

void TIBDatabase::Detach() {
  KeepSignalHandling keep;
  ISC_STATUS_ARRAY status;
  isc_db_handle handle = handle_;
  // A failed detach leaves the connection open (unless the library let go
  // of the handle itself), so the next SetConnected(false) tries again.
  const ISC_STATUS failed = lib_->detach(status, &handle);
  handle_ = failed ? handle : 0;
  if (failed)
    RaiseStatus(*lib_, status);
}
