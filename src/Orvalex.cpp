// Start-up and end of the program.
#include "DriveC.h"
#include "U_Adiciona.h"
#include "U_Orvalex.h"
#include "rtl/Files.h"
#include "vcl/Signals.h"

#include <QApplication>

int main(int argc, char **argv) {
  // The program takes no arguments; Qt gets none to read either.
  int qtArgc = argc > 0 ? 1 : 0;
  QApplication qapp(qtArgc, argv);
  TApplication app(QStringLiteral(":/MAINICON.ico"));
  try {
    Application->Initialize();
    // Before any file is looked at: without a home there is no drive C:.
    SetDriveCFolder(ChooseDriveCFolder());
    Application->CreateForm(Frm_Conecte);
    Application->CreateForm(FrmAdiciona);
    // A logout, a service manager or kill end the program as a close does.
    EndOnSignals([] {
      if (TForm *main = Application->MainForm())
        main->Close();
    });
    Application->Run();
  } catch (const Exception &e) {
    ShowStartupError(e);
    return 1;
  } catch (const std::exception &e) {
    ShowStartupError(e);
    return 1;
  }
  // The end: the windows go, and with the main window its open connection.
  Application->DestroyForms();
  return 0;
}
