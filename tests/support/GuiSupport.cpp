/*
 * Lets a test work the program's windows with no user present. Message boxes and modal windows
 * block their caller, so the answer is queued as a timer beforehand and runs inside the event loop
 * that the window starts. BoxAnswerer does this through the application's BeforeBox hook, while
 * WithModal polls for the active modal window.
 */
#include "GuiSupport.h"

#include "DriveC.h"
#include "U_Adiciona.h"
#include "U_Orvalex.h"
#include "rtl/CodePage.h"
#include "rtl/Files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QtTest>

QString BoxKindName(TBoxKind kind) {
  switch (kind) {
  case TBoxKind::Message:
    return "message";
  case TBoxKind::Question:
    return "question";
  case TBoxKind::Error:
    return "error";
  case TBoxKind::Startup:
    return "startup";
  }
  return "?";
}

// Qt Test frees the returned string with delete[], which is why it must come from qstrdup.
char *toString(TBoxKind kind) {
  return qstrdup(BoxKindName(kind).toLatin1().constData());
}

BoxAnswerer::BoxAnswerer() {
  // There is one hook for the application: a second BoxAnswerer replaces it, and the destructor of
  // either clears it.
  Application->BeforeBox = [this](QMessageBox *box, TBoxKind kind,
                                  const AnsiString &text) {
    BoxRecord r;
    r.kind = kind;
    r.caption = UnicodeToAnsi(box->windowTitle());
    r.text = text;
    r.icon = box->icon();
    for (QAbstractButton *b : box->buttons())
      r.buttons << b->text();
    if (box->defaultButton())
      r.defaultButton = box->defaultButton()->text();
    boxes.push_back(r);
    // Each box uses up one queued answer, in order; NoButton stands for an empty queue.
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    QTimer::singleShot(0, box, [this, box, answer] {
      if (whileOpen)
        whileOpen(box);
      // With no answer queued the default button is clicked, or the first if there is none. A
      // queued answer that the box has no button for also falls to the first button, not the
      // default.
      QAbstractButton *button = answer != QMessageBox::NoButton
                                    ? box->button(answer)
                                    : box->defaultButton();
      if (!button && !box->buttons().isEmpty())
        button = box->buttons().first();
      if (button)
        button->click();
    });
  };
}

BoxAnswerer::~BoxAnswerer() { Application->BeforeBox = nullptr; }

void WithModal(const std::function<void()> &open,
               const std::function<void(QWidget *)> &act) {
  struct State {
    bool done = false;
    bool acted = false;
    std::function<void(QWidget *)> act;
    QElapsedTimer clock;
  };
  auto state = std::make_shared<State>();
  state->act = act;
  state->clock.start();
  // Ticks still pending when the call returns go with it.
  QObject context;
  QObject *const ctx = &context;
  // The function refers to itself weakly, since a strong reference would keep it alive forever;
  // each pending timer holds the strong one.
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [state, ctx, weak = std::weak_ptr<std::function<void()>>(tick)] {
    if (state->done)
      return;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
      state->done = state->acted = true;
      state->act(modal);
      return;
    }
    // Polling stops after five seconds, but that does not end open(), which still has to return by
    // itself.
    if (state->clock.elapsed() < 5000)
      if (auto self = weak.lock())
        QTimer::singleShot(10, ctx, [self] { (*self)(); });
  };
  QTimer::singleShot(0, ctx, [tick] { (*tick)(); });
  open();
  state->done = true;
  // A failure here leaves only WithModal; the calling test carries on with its next statement.
  QVERIFY2(state->acted, "no modal window opened");
}

void StartProgramWindows() {
  // Start-up hands the file layer its drive C: first (a TempDriveC may have
  // done so already).
  if (DriveCFolder().empty())
    SetDriveCFolder(ChooseDriveCFolder());
  // Both forms are created before either is shown.
  Application->CreateForm(Frm_Conecte);
  Application->CreateForm(FrmAdiciona);
  Frm_Conecte->Show();
}

void EndProgramWindows() { Application->DestroyForms(); }
