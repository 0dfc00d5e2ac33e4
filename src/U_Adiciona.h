// The station dialog: adds a station or changes the one chosen in the main
// window.
#pragma once

#include "ui_U_Adiciona.h"
#include "vcl/Forms.h"

class TFrmAdiciona : public TForm, public Ui::TFrmAdiciona {
  Q_OBJECT

public:
  explicit TFrmAdiciona(QWidget *owner);

  // "Alterar" edits the chosen station; anything else adds one.
  AnsiString Mode;

public Q_SLOTS:
  void FormShow();
  void BAdicionarClick();
  void BitBtn2Click();

private:
  void BuildOnFirstShow();
  bool EditMode() const { return Mode == "Alterar"; }
  // Refuses what the station file could not give back as typed.
  bool Acceptable();
};

extern TFrmAdiciona *FrmAdiciona;
