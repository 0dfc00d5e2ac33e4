#include "U_Orvalex.h"

#include "Installation.h"
#include "LocalHost.h"
#include "StationFile.h"
#include "U_Adiciona.h"
#include "ibx/IBDatabase.h"
#include "rtl/Files.h"

TFrm_Conecte *Frm_Conecte = nullptr;

namespace {

const AnsiString kDisconnected = "Desconectado...";
const AnsiString kConnected = "Conectado...";
// "Não foi possível conectar!", one CR, "Verifique se o Firebird está
// instalado", in the ANSI code page.
const AnsiString kConnectFailed = "N\xE3o foi poss\xEDvel conectar!\r"
                                  "Verifique se o Firebird est\xE1 instalado";
// Why a command that would save the station list is refused after a failed
// load, in the ANSI code page.
const AnsiString kListNotRead =
    "A lista de emissoras n\xE3o p\xF4"
    "de ser lida de C:\\Brenix\\Radios.txt.\r"
    "Para n\xE3o perder emissoras, nenhuma altera\xE7\xE3o ser\xE1 gravada "
    "at\xE9 que a lista seja lida: feche o programa e abra-o de novo.";
// "O arquivo C:\Brenix\Orvalex.ini não foi usado: outros usuários têm acesso
// a ele.", one CR, "Deixe o acesso só para o dono (chmod 600) e conecte de
// novo."
const AnsiString kSettingsNotPrivate =
    "O arquivo " + kOrvalexIni +
    " n\xE3o foi usado: outros usu\xE1rios t\xEAm acesso a ele.\r"
    "Deixe o acesso s\xF3 para o dono (chmod 600) e conecte de novo.";

} // namespace

TFrm_Conecte::TFrm_Conecte(QWidget *owner) : TForm(owner) {
  setupUi(this);
  // Creating the database component loads the client library; without it
  // the window cannot be made.
  DB_Brenix = std::make_unique<TIBDatabase>();
  DB_Brenix->SetDatabaseName("C:\\Brenix\\BRENIXDB\\Brenixdb.gdb");
  DB_Brenix->LoginPrompt = false;
  DB_Brenix->SQLDialect = 1;
  DB_Brenix->AfterConnect = [this] { DB_BrenixAfterConnect(); };
  Trans_Brenix = std::make_unique<TIBTransaction>();
  Trans_Brenix->SetDefaultDatabase(DB_Brenix.get());
  DB_Brenix->SetDefaultTransaction(Trans_Brenix.get());
  DoCreate();
}

TFrm_Conecte::~TFrm_Conecte() {
  if (Frm_Conecte == this)
    Frm_Conecte = nullptr;
}

AnsiString TFrm_Conecte::SelectedHost() {
  return ListItem(CBDNS->Items().Get(CBRadios->ItemIndex()));
}

// --- start, show, close ----------------------------------------------------

void TFrm_Conecte::FormCreate() {
  Application->Guard([&] {
    TStringList list;
    DB_Brenix->SetConnected(false);
    if (FileExists(kBaseIni)) {
      list.LoadFromFile(kBaseIni);
      CBDNS->SetText(SavedHost(list.Get(0)));
    }
  });
}

void TFrm_Conecte::FormShow() {
  Application->Guard([&] {
    LoadStationList();
    // The saved host's station, found by its host, letter case ignored.
    CBDNS->SetItemIndex(CBDNS->Items().IndexOf(CBDNS->Text()));
    CBRadios->SetItemIndex(CBDNS->ItemIndex());
  });
}

void TFrm_Conecte::BitBtn2Click() {
  Application->Guard([&] { Close(); });
}

void TFrm_Conecte::FormClose(TCloseAction &) {
  Application->Guard([&] { Application->Terminate(); });
}

// --- station list ----------------------------------------------------------

void TFrm_Conecte::LoadStationList() {
  if (!FileExists(kRadiosTxt)) {
    stationListRead_ = true; // nothing in the file to lose
    stationFileRest_.clear();
    return;
  }
  stationListRead_ = false; // until the whole list is in the boxes
  CBRadios->Items().Clear();
  CBDNS->Items().Clear();
  AnsiString rest;
  for (const Station &s : ParseStationFile(ReadFileShared(kRadiosTxt), &rest)) {
    CBRadios->Items().Add(s.name);
    CBDNS->Items().Add(s.host);
  }
  stationFileRest_ = rest;
  stationListRead_ = true;
}

void TFrm_Conecte::SaveStationList() {
  if (!stationListRead_)
    throw Exception(kListNotRead);
  std::vector<AnsiString> names, hosts;
  for (int i = 0; i < CBRadios->Items().Count(); ++i)
    names.push_back(ListItem(CBRadios->Items().Get(i)));
  for (int i = 0; i < CBDNS->Items().Count(); ++i)
    hosts.push_back(ListItem(CBDNS->Items().Get(i)));
  WriteFileSafely(kRadiosTxt,
                  FormatStationFile(names, hosts, stationFileRest_));
}

bool TFrm_Conecte::StationListUnread() {
  if (stationListRead_)
    return false;
  ShowMessage(kListNotRead);
  return true;
}

void TFrm_Conecte::CBRadiosSelect() {
  Application->Guard([&] { CBDNS->SetItemIndex(CBRadios->ItemIndex()); });
}

// --- SQL client settings -----------------------------------------------------

void TFrm_Conecte::WriteSqlIni(const AnsiString &host) {
  ReadDatabaseNames(ReadFileShared(kDatabaseIni), DatabaseNames);
  WriteFileSafely(kSqlIni, FormatSqlIni(DatabaseNames, host));
}

// --- local host and server ---------------------------------------------------

AnsiString TFrm_Conecte::GetLocalAddress() { return ::GetLocalAddress(); }

AnsiString TFrm_Conecte::ResolveHostName(const AnsiString &address) {
  return ::ResolveHostName(address);
}

bool TFrm_Conecte::IsLocalHost(const AnsiString &ownAddress,
                               const AnsiString &reverseName) {
  return IsLocalHostText(SelectedHost(), ownAddress, reverseName);
}

void TFrm_Conecte::CloseLocalServer() { ::CloseLocalServer(); }

void TFrm_Conecte::StartLocalServer() { ::StartLocalServer(); }

// --- connect -----------------------------------------------------------------

void TFrm_Conecte::DB_BrenixAfterConnect() {
  Application->Guard([&] { Panel2->SetCaption(kConnected); });
}

void TFrm_Conecte::BitBtn1Click() {
  Application->Guard([&] {
    Panel2->SetCaption(kDisconnected);
    const AnsiString ownAddress = GetLocalAddress();
    const AnsiString reverseName = ResolveHostName(ownAddress);
    // Before anything is closed or attached: a settings file that others
    // can read is not used, and the user is told so rather than that the
    // connect failed.
    const std::optional<DatabaseCredentials> credentials = ReadCredentials();
    if (!credentials) {
      ShowMessage(kSettingsNotPrivate);
      return;
    }
    try {
      if (IsLocalHost(ownAddress, reverseName))
        CloseLocalServer();
      Panel2->Repaint();
      Screen->SetCursor(crHourGlass);
      DB_Brenix->SetConnected(false);
      DB_Brenix->SetDatabaseName(ConnectionString(SelectedHost()));
      DB_Brenix->Params().Clear();
      DB_Brenix->Params().Add("user_name=" + credentials->userName);
      DB_Brenix->Params().Add("password=" + credentials->password);
      DB_Brenix->SetConnected(true);
      Screen->SetCursor(crDefault);
      TStringList base;
      base.SetText(DB_Brenix->DatabaseName());
      base.SaveToFile(kBaseIni);
      WriteSqlIni(SelectedHost());
      if (IsLocalHost(ownAddress, reverseName))
        StartLocalServer();
    } catch (...) {
      ShowMessage(kConnectFailed);
      Screen->SetCursor(crDefault);
    }
  });
}

// --- station commands
// ----------------------------------------------------------

void TFrm_Conecte::SpeedButton1Click() {
  Application->Guard([&] {
    if (StationListUnread())
      return;
    Application->CreateForm(FrmAdiciona);
    TFrmAdiciona *dialog = FrmAdiciona;
    dialog->Mode = "Inserir";
    dialog->ShowModal();
  });
}

void TFrm_Conecte::SpeedButton2Click() {
  Application->Guard([&] {
    if (StationListUnread())
      return;
    Application->CreateForm(FrmAdiciona);
    TFrmAdiciona *dialog = FrmAdiciona;
    dialog->EdNome->SetText(CBRadios->Text());
    dialog->EdDNS->SetText(CBDNS->Text());
    dialog->Mode = "Alterar";
    dialog->ShowModal();
  });
}

void TFrm_Conecte::SpeedButton3Click() {
  Application->Guard([&] {
    if (StationListUnread())
      return;
    if (Application->MessageBox("Deseja realmente excluir?",
                                "Confirma\xE7\xE3o",
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    const int index = CBRadios->ItemIndex();
    CBRadios->Items().Delete(index);
    CBDNS->Items().Delete(index);
    SaveStationList();
  });
}
