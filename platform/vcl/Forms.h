// The application object, forms, the screen cursor and the program's boxes.
#pragma once

#include "rtl/SysUtils.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMessageBox;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

constexpr int crDefault = 0;
constexpr int crHourGlass = -11;

constexpr int mrCancel = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONQUESTION = 0x20;

// The program's kinds of box: its own messages, the delete question, the
// default error box of a failed handler and the start-up error box.
enum class TBoxKind { Message, Question, Error, Startup };

// A window built from its description. Its events are signals that the
// description binds to the handlers of the derived class by name.
class TForm : public QWidget {
  Q_OBJECT

public:
  explicit TForm(QWidget *parent = nullptr);

  // OnShow, then centred on the screen and made visible.
  void Show();
  // Shown as Show() does, modal for all other windows; returns the modal
  // result (mrCancel) when the form closes.
  int ShowModal();
  // The form's one close operation (OnClose, then hidden).
  void Close();

  // Window font: the description's height in pixels (-11 is 11 pixels).
  void setFontHeight(int height);

Q_SIGNALS:
  void OnCreate();
  void OnShow();
  void OnClose(TCloseAction &action);

protected:
  // Called by the derived class once its whole description is read.
  void DoCreate();
  void closeEvent(QCloseEvent *event) override;

private:
  void CentreOnScreen();
  QWidget *OrderTabStops();
  static void CollectTabOrder(QWidget *parent, std::vector<QWidget *> &out);
  int modalResult_ = 0;
  class QEventLoop *modalLoop_ = nullptr;
};

class TApplication {
public:
  // Needs the QApplication; derives the title from the program file. icon:
  // the program's icon file or resource (.ico), which the task bar and every
  // window's title bar show; none when empty.
  explicit TApplication(const QString &icon = QString());
  ~TApplication();

  const AnsiString &Title() const { return title_; }
  void Initialize() {}

  // Makes a form owned by the application; `ref` refers to it from the start
  // of its making and is emptied when that fails. The first form made
  // becomes the main form.
  template <class T> void CreateForm(T *&ref) {
    std::allocator<T> storage;
    T *form = storage.allocate(1);
    ref = form;
    try {
      std::construct_at(form, nullptr);
    } catch (...) {
      ref = nullptr;
      storage.deallocate(form, 1);
      throw;
    }
    Adopt(form);
  }

  TForm *MainForm() const { return mainForm_; }
  const std::vector<TForm *> &Forms() const { return forms_; }

  // Shows the main form and runs the message loop until Terminate.
  int Run();
  void Terminate();
  // The end: destroys every owned form, the last made first.
  void DestroyForms();

  // Runs a handler's body; a failure that leaves it is shown in the default
  // error message box and the program goes on.
  void Guard(const std::function<void()> &body);
  void ShowException(const AnsiString &message);

  // A system message box with the given caption and MB_ flags; returns the
  // IDxxx of the button pressed.
  int MessageBox(const AnsiString &text, const AnsiString &caption,
                 unsigned flags);

  // Called when a box is about to open, with its kind and the text it was
  // given (a CR kept as it was); tests use it to read and answer boxes.
  std::function<void(QMessageBox *, TBoxKind, const AnsiString &)> BeforeBox;

private:
  void Adopt(TForm *form);

  AnsiString title_;
  TForm *mainForm_ = nullptr;
  std::vector<TForm *> forms_;
};

extern TApplication *Application;

class TScreen {
public:
  int Cursor() const { return cursor_; }
  void SetCursor(int cursor);

private:
  int cursor_ = crDefault;
  bool pushed_ = false; // the override cursor this object put on Qt's stack
};

extern TScreen *Screen;

// The application title: the file name after the last folder separator, cut at
// its first ".", every character after the first in lower case.
AnsiString ApplicationTitleFromPath(const AnsiString &programFile);

// The program's own messages: captioned with the title, no icon, one OK.
void ShowMessage(const AnsiString &text);

// The box for a failure that leaves start-up: "Application Error".
void ShowStartupError(const Exception &e);
void ShowStartupError(const std::exception &e);
