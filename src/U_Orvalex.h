// The main window: the station choice, the connect action and the commands.
#pragma once

#include "SqlIni.h"
#include "ui_U_Orvalex.h"
#include "vcl/Forms.h"

#include <memory>

class TIBDatabase;
class TIBTransaction;

class TFrm_Conecte : public TForm, public Ui::TFrm_Conecte {
  Q_OBJECT

public:
  explicit TFrm_Conecte(QWidget *owner);
  ~TFrm_Conecte() override;

  // Made after the visible controls: the client library loads with it.
  std::unique_ptr<TIBDatabase> DB_Brenix;
  std::unique_ptr<TIBTransaction> Trans_Brenix;

  DatabaseSlots DatabaseNames{};

  void LoadStationList();
  void SaveStationList();
  void WriteSqlIni(const AnsiString &host);
  AnsiString GetLocalAddress();
  AnsiString ResolveHostName(const AnsiString &address);
  bool IsLocalHost(const AnsiString &ownAddress, const AnsiString &reverseName);
  void CloseLocalServer();
  void StartLocalServer();

public Q_SLOTS:
  void DB_BrenixAfterConnect();
  void BitBtn1Click();
  void FormCreate();
  void BitBtn2Click();
  void FormClose(TCloseAction &action);
  void FormShow();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void CBRadiosSelect();
  void SpeedButton3Click();

private:
  // The host of the station chosen in CBRadios; empty with none chosen.
  AnsiString SelectedHost();
  // True, after telling the user, when the station list could not be read:
  // the lists then lack the file's stations, and a save would remove them.
  bool StationListUnread();

  // Set by LoadStationList: whether the list was read from the file, and the
  // part of the file after the end of the list, which saves write back
  // behind the stations.
  bool stationListRead_ = false;
  AnsiString stationFileRest_;
};

extern TFrm_Conecte *Frm_Conecte;
