// Times the connect action for a remote station against a bare attach of
// the same database through the same client library.
//
//   xvfb-run -a bench_connect [--no-anchor] [runs]      runs: default 30
//
// Each action run lets go of the previous connection first and then
// attaches and reads the dialect; so each bare run is attach, dialect
// query and detach. The two alternate (which goes first alternates too),
// so that a drift of the server or the machine touches both alike.
//
// The server closes a database when its last attachment goes and opens it
// again on the next attach. The action's detach is such a last one (the
// bare connection is gone by then), the bare detach is not (the action's
// connection stays open), so the action alone would pay for closing and
// opening the database. An idle anchor connection, held for the whole run,
// keeps the database open for both; --no-anchor leaves it out to show that
// cost.
//
// Exit code 0 when the action stays within 1.3 times the bare attach, 1
// when not, 2 when it cannot run.
#include "FirebirdSupport.h"
#include "GuiSupport.h"
#include "TestSupport.h"
#include "U_Orvalex.h"
#include "vcl/Forms.h"

#include <QApplication>
#include <QFile>

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

const char kHost[] = "127.0.0.1/3050";
constexpr double kTarget = 1.3;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The client library, loaded and used directly.
struct Client {
  decltype(&isc_attach_database) attach = nullptr;
  decltype(&isc_database_info) info = nullptr;
  decltype(&isc_detach_database) detach = nullptr;
  decltype(&fb_interpret) interpret = nullptr;

  bool load() {
    void *lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
      return false;
    attach =
        reinterpret_cast<decltype(attach)>(dlsym(lib, "isc_attach_database"));
    info = reinterpret_cast<decltype(info)>(dlsym(lib, "isc_database_info"));
    detach =
        reinterpret_cast<decltype(detach)>(dlsym(lib, "isc_detach_database"));
    interpret =
        reinterpret_cast<decltype(interpret)>(dlsym(lib, "fb_interpret"));
    return attach && info && detach && interpret;
  }

  std::string message(const ISC_STATUS *status) const {
    char line[512];
    std::string text;
    while (interpret(line, sizeof line, &status) > 0)
      text += std::string(text.empty() ? "" : "; ") + line;
    return text;
  }
};

// The parameters the program's connect sends: user, password, dialect 1.
std::string Dpb(const FirebirdCredentials &c) {
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  auto text = [&dpb](char item, const std::string &value) {
    dpb += item;
    dpb += static_cast<char>(value.size());
    dpb += value;
  };
  text(isc_dpb_user_name, c.user);
  text(isc_dpb_password, c.password);
  dpb += static_cast<char>(isc_dpb_sql_dialect);
  dpb += static_cast<char>(4);
  dpb += std::string("\x01\x00\x00\x00", 4);
  return dpb;
}

bool Attach(const Client &client, const std::string &database,
            const std::string &dpb, isc_db_handle &handle, std::string &error) {
  ISC_STATUS_ARRAY status;
  if (client.attach(status, static_cast<short>(database.size()),
                    database.c_str(), &handle, static_cast<short>(dpb.size()),
                    dpb.data())) {
    error = client.message(status);
    return false;
  }
  return true;
}

// Attach, dialect query, detach; false (with the library's text) on failure.
bool BareAttach(const Client &client, const std::string &database,
                const std::string &dpb, std::string &error) {
  ISC_STATUS_ARRAY status;
  isc_db_handle handle = 0;
  if (!Attach(client, database, dpb, handle, error))
    return false;
  const char items[] = {isc_info_db_sql_dialect, isc_info_end};
  char result[32];
  const bool ok =
      !client.info(status, &handle, sizeof items, items, sizeof result, result);
  if (!ok)
    error = client.message(status);
  ISC_STATUS_ARRAY ignored;
  client.detach(ignored, &handle);
  return ok;
}

// One press of Conectar; false when it did not end connected and quiet.
bool Action(const BoxAnswerer &boxes) {
  Frm_Conecte->BitBtn1->click();
  return boxes.boxes.empty() &&
         Frm_Conecte->Panel2->Caption() == AnsiString("Conectado...");
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  bool anchor = true;
  int runs = 30;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-anchor")
      anchor = false;
    else if (std::atoi(argv[i]) > 0)
      runs = std::atoi(argv[i]);
  }
  if (!FirebirdAvailable()) {
    std::fprintf(stderr, "bench_connect: the test server is not running "
                         "(scripts/firebird-up)\n");
    return 2;
  }
  new TApplication;
  Client client;
  if (!client.load()) {
    std::fprintf(stderr, "bench_connect: cannot load libfbclient.so.2\n");
    return 2;
  }

  // A station installation whose one station is remote by the rule.
  TempDriveC drive;
  drive.write("Radios.txt", QByteArray("Remota-") + kHost + "\r\n");
  drive.write("Database.ini", "1/VENDAS\r\n2/ESTOQUE\r\n");
  if (!QFile::copy(TestCredentialsPath(), drive.path("Orvalex.ini")) ||
      !QFile::setPermissions(drive.path("Orvalex.ini"),
                             QFile::ReadOwner | QFile::WriteOwner)) {
    std::fprintf(stderr, "bench_connect: cannot install the credentials\n");
    return 2;
  }
  BoxAnswerer boxes;
  StartProgramWindows();
  Frm_Conecte->CBRadios->SetItemIndex(0);
  QApplication::processEvents();

  const std::string database =
      std::string(kHost) + ":\\Brenix\\Brenixdb\\Brenixdb.gdb";
  const std::string dpb = Dpb(TestCredentials());
  std::string error;
  isc_db_handle anchorHandle = 0;
  if (anchor && !Attach(client, database, dpb, anchorHandle, error)) {
    std::fprintf(stderr, "bench_connect: no anchor connection: %s\n",
                 error.c_str());
    return 2;
  }
  // Warm up both: the first attach of a process pays for the library's
  // own start.
  if (!Action(boxes) || !BareAttach(client, database, dpb, error)) {
    std::fprintf(stderr, "bench_connect: the first connect failed: %s\n",
                 boxes.boxes.empty() ? error.c_str()
                                     : boxes.boxes[0].text.c_str());
    return 2;
  }

  std::vector<double> action, bare;
  for (int i = 0; i < runs; ++i) {
    for (int half = 0; half < 2; ++half) {
      const bool actionNow = (half == 0) == (i % 2 == 0);
      const Clock::time_point start = Clock::now();
      const bool ok =
          actionNow ? Action(boxes) : BareAttach(client, database, dpb, error);
      const Clock::duration took = Clock::now() - start;
      if (!ok) {
        std::fprintf(stderr, "bench_connect: run %d failed: %s\n", i + 1,
                     actionNow && !boxes.boxes.empty()
                         ? boxes.boxes[0].text.c_str()
                         : error.c_str());
        return 2;
      }
      (actionNow ? action : bare).push_back(Ms(took));
      QApplication::processEvents();
    }
  }
  EndProgramWindows();
  if (anchorHandle) {
    ISC_STATUS_ARRAY ignored;
    client.detach(ignored, &anchorHandle);
  }

  const double a = Median(action), b = Median(bare);
  std::printf("runs: %d, database %s, %s\n", runs, database.c_str(),
              anchor ? "held open by an anchor connection"
                     : "no anchor connection");
  std::printf("connect action (detach + attach + dialect + Base.ini + "
              "SQL.INI): median %.2f ms (min %.2f, max %.2f)\n",
              a, *std::min_element(action.begin(), action.end()),
              *std::max_element(action.begin(), action.end()));
  std::printf("bare attach + dialect + detach:                           "
              "median %.2f ms (min %.2f, max %.2f)\n",
              b, *std::min_element(bare.begin(), bare.end()),
              *std::max_element(bare.begin(), bare.end()));
  std::printf("ratio action / bare: %.2f (target <= %.1f)\n", a / b, kTarget);
  return a / b <= kTarget ? 0 : 1;
}
