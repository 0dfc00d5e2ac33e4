#include "U_Adiciona.h"

#include "StationFile.h"
#include "U_Orvalex.h"

#include <algorithm>

TFrmAdiciona *FrmAdiciona = nullptr;

namespace {
const AnsiString kListed = "Esta emissora j\xE1 est\xE1 cadastrada!";
const AnsiString kNameWithDash = "O nome da emissora n\xE3o pode conter \"-\".";
const AnsiString kControlCharacter =
    "O nome e o DNS da emissora n\xE3o podem conter caracteres de "
    "controle, como quebras de linha ou tabula\xE7\xF5"
    "es.";
const AnsiString kHostTooLong =
    "O DNS da emissora pode ter no m\xE1ximo 45 caracteres.";
} // namespace

// The instance made at start-up, before the main window is on the screen,
// is never shown: it builds its controls only if it is shown after all. An
// instance made later gets its texts before it is shown, so it builds them
// at once. Until then the controls are null.
TFrmAdiciona::TFrmAdiciona(QWidget *owner) : TForm(owner), Ui::TFrmAdiciona() {
  const TForm *main = Application ? Application->MainForm() : nullptr;
  if (main && !main->isVisible())
    connect(this, &TForm::OnShow, this, &TFrmAdiciona::BuildOnFirstShow,
            Qt::SingleShotConnection);
  else
    setupUi(this);
  DoCreate();
}

void TFrmAdiciona::BuildOnFirstShow() {
  setupUi(this);
  FormShow(); // bound by setupUi, too late for the showing under way
}

void TFrmAdiciona::FormShow() {
  Application->Guard([&] {
    if (EditMode())
      BAdicionar->setVisible(false);
  });
}

bool TFrmAdiciona::Acceptable() {
  // A line break or Ctrl-Z would end or split the station's line in the
  // file; no other character below 32 belongs in a name or host either.
  auto control = [](const AnsiString &s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
      return static_cast<unsigned char>(c) < 32;
    });
  };
  if (control(EdNome->Text()) || control(EdDNS->Text())) {
    ShowMessage(kControlCharacter);
    return false;
  }
  // The file splits a line at its first "-" and reads 45 characters of host.
  if (EdNome->Text().find('-') != AnsiString::npos) {
    ShowMessage(kNameWithDash);
    return false;
  }
  if (EdDNS->Text().size() > kMaxFileHost) {
    ShowMessage(kHostTooLong);
    return false;
  }
  return true;
}

void TFrmAdiciona::BAdicionarClick() {
  Application->Guard([&] {
    if (!Acceptable())
      return;
    TStrings &names = Frm_Conecte->CBRadios->Items();
    TStrings &hosts = Frm_Conecte->CBDNS->Items();
    if (EditMode()) {
      const int index = Frm_Conecte->CBRadios->ItemIndex();
      names.Put(index, EdNome->Text());
      hosts.Put(index, EdDNS->Text());
      Frm_Conecte->SaveStationList();
    } else if (hosts.IndexOf(EdDNS->Text()) < 0) {
      names.Add(EdNome->Text());
      hosts.Add(EdDNS->Text());
      Frm_Conecte->SaveStationList();
    } else {
      ShowMessage(kListed);
    }
    Close();
  });
}

void TFrmAdiciona::BitBtn2Click() {
  Application->Guard([&] { Close(); });
}
