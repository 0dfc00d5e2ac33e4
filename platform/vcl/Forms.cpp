#include "Forms.h"

#include "AppIcon.h"
#include "rtl/CodePage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

TApplication *Application = nullptr;
TScreen *Screen = nullptr;

namespace {

// A lone CR, as in the program's texts, is a line break on screen.
QString ScreenText(const AnsiString &text) {
  QString s = AnsiToUnicode(text);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

AnsiString ProgramFile() {
  QFileInfo exe("/proc/self/exe");
  return UnicodeToAnsi(exe.symLinkTarget());
}

void PrepareBox(QMessageBox &box, const AnsiString &text,
                const AnsiString &caption) {
  box.setWindowTitle(AnsiToUnicode(caption));
  box.setText(ScreenText(text));
  box.setTextFormat(Qt::PlainText);
}

// A box shows the ordinary arrow, also while the screen cursor is the
// hourglass; the screen cursor itself stays as it was.
struct DefaultCursorWhileOpen {
  const bool pushed = QApplication::overrideCursor() != nullptr;
  DefaultCursorWhileOpen() {
    if (pushed)
      QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~DefaultCursorWhileOpen() {
    if (pushed)
      QApplication::restoreOverrideCursor();
  }
  DefaultCursorWhileOpen(const DefaultCursorWhileOpen &) = delete;
  DefaultCursorWhileOpen &operator=(const DefaultCursorWhileOpen &) = delete;
};

int ExecBox(QMessageBox &box, TBoxKind kind, const AnsiString &text) {
  DefaultCursorWhileOpen arrow;
  if (Application && Application->BeforeBox)
    Application->BeforeBox(&box, kind, text);
  return box.exec();
}

} // namespace

// --- TForm -----------------------------------------------------------------

TForm::TForm(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::setFontHeight(int height) {
  QFont f = font();
  f.setPixelSize(height < 0 ? -height : height);
  setFont(f);
}

void TForm::CentreOnScreen() {
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen)
    return;
  // Half of what the screen has left over, rounded down, as the system
  // centres a window: its outer frame, not only the client area.
  const QRect area = screen->geometry();
  const QSize size = frameGeometry().size();
  move(area.left() + (area.width() - size.width()) / 2,
       area.top() + (area.height() - size.height()) / 2);
}

void TForm::DoCreate() { Q_EMIT OnCreate(); }

void TForm::CollectTabOrder(QWidget *parent, std::vector<QWidget *> &out) {
  std::vector<std::pair<int, QWidget *>> own;
  for (QObject *child : parent->children()) {
    auto *w = qobject_cast<QWidget *>(child);
    if (!w || w->isWindow())
      continue;
    const QVariant order = w->property("TabOrder");
    if (order.isValid())
      own.emplace_back(order.toInt(), w);
  }
  std::stable_sort(own.begin(), own.end(), [](const auto &a, const auto &b) {
    return a.first < b.first;
  });
  for (const auto &entry : own) {
    out.push_back(entry.second);
    CollectTabOrder(entry.second, out);
  }
}

// Controls that carry a TabOrder are visited by Tab in that order, each
// parent's own controls before the next sibling of that parent. Returns the
// first that can take the focus now; without TabOrders, the first of the
// focus chain, which Qt starts at the first control made.
QWidget *TForm::OrderTabStops() {
  auto takesTab = [this](QWidget *w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
           w->isVisibleTo(this) && w->window() == this;
  };
  std::vector<QWidget *> order;
  CollectTabOrder(this, order);
  for (size_t i = 1; i < order.size(); ++i)
    setTabOrder(order[i - 1], order[i]);
  for (QWidget *w : order)
    if (takesTab(w))
      return w;
  if (!order.empty())
    return nullptr;
  for (QWidget *w = nextInFocusChain(); w && w != this;
       w = w->nextInFocusChain())
    if (takesTab(w))
      return w;
  return nullptr;
}

void TForm::Show() {
  Q_EMIT OnShow();
  CentreOnScreen();
  // A shown window starts on its first tab stop, an edit with its text
  // selected as when Tab reaches it, so that typing at once replaces it.
  if (QWidget *first = OrderTabStops()) {
    first->setFocus(Qt::TabFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(first))
      edit->selectAll();
  }
  show();
}

int TForm::ShowModal() {
  modalResult_ = 0;
  setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop loop;
  modalLoop_ = &loop;
  if (isVisible())
    loop.exec();
  modalLoop_ = nullptr;
  return modalResult_;
}

void TForm::Close() { close(); }

void TForm::closeEvent(QCloseEvent *event) {
  TCloseAction action = caHide;
  Q_EMIT OnClose(action);
  if (action == caNone) {
    event->ignore();
    return;
  }
  event->accept();
  if (modalLoop_) {
    modalResult_ = mrCancel;
    modalLoop_->quit();
  }
  if (Application && Application->MainForm() == this)
    Application->Terminate();
}

// --- TApplication ----------------------------------------------------------

AnsiString ApplicationTitleFromPath(const AnsiString &programFile) {
  AnsiString name = programFile;
  auto sep = name.find_last_of("\\/");
  if (sep != AnsiString::npos)
    name = name.substr(sep + 1);
  auto dot = name.find('.');
  if (dot != AnsiString::npos)
    name = name.substr(0, dot);
  if (name.size() > 1)
    name = name.substr(0, 1) + AnsiLowerCase(name.substr(1));
  return name;
}

TApplication::TApplication(const QString &icon)
    : title_(ApplicationTitleFromPath(ProgramFile())) {
  Application = this;
  if (!Screen)
    Screen = new TScreen;
  qApp->setQuitOnLastWindowClosed(false);
  qApp->setApplicationDisplayName(QString());
  if (!icon.isEmpty())
    qApp->setWindowIcon(LoadApplicationIcon(icon));
  // The window descriptions name a font that Linux lacks.
  QFont::insertSubstitution("MS Sans Serif", "DejaVu Sans");
}

TApplication::~TApplication() {
  DestroyForms();
  if (Application == this)
    Application = nullptr;
}

void TApplication::Adopt(TForm *form) {
  forms_.push_back(form);
  if (!mainForm_)
    mainForm_ = form;
}

int TApplication::Run() {
  if (!mainForm_)
    return 0;
  mainForm_->Show();
  return qApp->exec();
}

void TApplication::Terminate() { qApp->quit(); }

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    TForm *f = forms_.back();
    forms_.pop_back();
    if (f == mainForm_)
      mainForm_ = nullptr;
    delete f;
  }
}

void TApplication::Guard(const std::function<void()> &body) {
  try {
    body();
  } catch (const std::exception &e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
}

void TApplication::ShowException(const AnsiString &message) {
  QMessageBox box;
  PrepareBox(box, message, title_);
  box.setIcon(QMessageBox::Critical);
  box.setStandardButtons(QMessageBox::Ok);
  ExecBox(box, TBoxKind::Error, message);
}

int TApplication::MessageBox(const AnsiString &text, const AnsiString &caption,
                             unsigned flags) {
  QMessageBox box;
  PrepareBox(box, text, caption);
  box.setIcon(flags & MB_ICONQUESTION ? QMessageBox::Question
                                      : QMessageBox::NoIcon);
  if ((flags & 0x0F) == MB_YESNO) {
    QPushButton *yes = box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    box.setDefaultButton(yes);
    return ExecBox(box, TBoxKind::Question, text) == QMessageBox::Yes ? IDYES
                                                                      : IDNO;
  }
  QPushButton *ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  ExecBox(box, TBoxKind::Message, text);
  return 1;
}

void ShowMessage(const AnsiString &text) {
  Application->MessageBox(text, Application->Title(), MB_OK);
}

namespace {
void StartupBox(const char *kind, const AnsiString &message) {
  QFileInfo exe(AnsiToUnicode(ProgramFile()));
  AnsiString text = AnsiString("Exception ") + kind + " in module " +
                    UnicodeToAnsi(exe.fileName()) + ".\r\n" + message;
  QMessageBox box;
  PrepareBox(box, text, "Application Error");
  box.setIcon(QMessageBox::Critical);
  box.setStandardButtons(QMessageBox::Ok);
  ExecBox(box, TBoxKind::Startup, text);
}
} // namespace

void ShowStartupError(const Exception &e) {
  StartupBox(e.ClassName(), e.Message());
}

void ShowStartupError(const std::exception &e) {
  StartupBox("Exception", e.what());
}

// --- TScreen ---------------------------------------------------------------

// Only the hourglass is put over the controls' own cursors; another
// override (a box's arrow, a drag) is left to whoever set it.
void TScreen::SetCursor(int cursor) {
  if (cursor == cursor_)
    return;
  if (pushed_)
    QApplication::restoreOverrideCursor();
  pushed_ = cursor == crHourGlass;
  if (pushed_)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  cursor_ = cursor;
}
