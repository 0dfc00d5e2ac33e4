// Start-up, the main window and its combo boxes, driven as a user would.
#include "FileFaults.h"
#include "GuiSupport.h"
#include "TestSupport.h"
#include "U_Adiciona.h"
#include "U_Orvalex.h"
#include "XDisplay.h"
#include "ibx/IBDatabase.h"
#include "rtl/CodePage.h"
#include "vcl/Forms.h"
#include "win32/Windows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Two names that begin alike and one with an accented letter, each with its
// host.
void AddThreeStations(TFrm_Conecte *w) {
  // The names are bytes of the ANSI code page, where \xE1 is the accented a. The literal is split
  // after it because the "d" that follows is a hex digit and would be read as part of the escape.
  for (const char *name : {"RADIO ALFA",
                           "R\xE1"
                           "dio Beta",
                           "RADIO ALEGRIA"})
    w->CBRadios->Items().Add(name);
  // Host and name belong together by position: item 2 here, "alegria.example", goes with "RADIO
  // ALEGRIA".
  for (const char *host : {"alfa.example", "beta.example", "alegria.example"})
    w->CBDNS->Items().Add(host);
}

const AnsiString kConn = ":\\Brenix\\Brenixdb\\Brenixdb.gdb";

QByteArray Bytes(const AnsiString &s) { return QByteArray::fromStdString(s); }

// The widget the keyboard's keys go to once `w` has the focus: for an
// editable combo box that is the box, not its edit field.
QWidget *Keyboard(QWidget *w) {
  w->window()->activateWindow();
  // Without an active window the keys would go nowhere useful. Callers therefore check for null
  // before they send any.
  if (!QTest::qWaitForWindowActive(w->window()))
    return nullptr;
  w->setFocus(Qt::OtherFocusReason);
  return QApplication::focusWidget();
}

// Written as UTF-8 bytes. It serves both for the title of the window in this process and for
// finding the window of the separately started program.
const char *kMainCaption = "Configurar a conex\xC3\xA3o com o Banco de Dados";

// A form that looks at the reference CreateForm fills while it is made.
class ProbeForm : public TForm {
public:
  // These are static because the results are read after a failed constructor, when no object is
  // left to ask. The test resets them for each row.
  static inline ProbeForm *ref = nullptr;
  static inline bool sawItself = false;
  static inline bool fail = false;
  explicit ProbeForm(QWidget *parent) : TForm(parent) {
    // Recorded before the throw, so the answer is there in the failing case too.
    sawItself = ref == this;
    if (fail)
      throw Exception("made to fail");
  }
};

} // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

public:
  // QTEST_MAIN builds the QApplication first and then this object, so the TApplication is made
  // once, ahead of the first test, and shared by them all.
  TestMainWindow() { new TApplication; }

private Q_SLOTS:
  // QtTest calls this after each test function and data row, also after one that a failed check
  // left early. Tests that reach their own EndProgramWindows get a second call here, so that
  // function has to bear being called with nothing left to end.
  void cleanup() { EndProgramWindows(); }
  void titleRule_data();
  void titleRule();
  void createFormRefersFromTheStart_data();
  void createFormRefersFromTheStart();
  void startWithBaseIni_data();
  void startWithBaseIni();
  void baseIniHeldByAnotherProgram();
  void windowAtStart();
  void windowsCentred();
  void tabOrder();
  void comboAutoCompletion();
  void comboBackspaceAndItemIndex();
  void comboTextEqualToItemChoosesNothing_data();
  void comboTextEqualToItemChoosesNothing();
  void comboItemList();
  void screenCursorLeavesOthers();
  void comboDroppedDown_data();
  void comboDroppedDown();
  void fecharEndsTheLoop_data();
  void fecharEndsTheLoop();
  void realProgramEndsOnCloseRequest();
  void realProgramWithoutClientLibrary();
  void startupErrorBox();
};

void TestMainWindow::titleRule_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("title");
  // The rows expect the folder to be dropped, the name to be cut at its first dot, and a name all
  // in capitals to keep just its first one. "CONFIG.V2.EXE" is cut to "CONFIG" and becomes
  // "Config", while "orvalex" stays as it is.
  QTest::newRow("Orvalex.exe") << "C:\\Brenix\\Orvalex.exe"
                               << "Orvalex";
  QTest::newRow("ORVALEX.EXE") << "ORVALEX.EXE"
                               << "Orvalex";
  QTest::newRow("orvalex.exe") << "/opt/x/orvalex.exe"
                               << "orvalex";
  QTest::newRow("CONFIG.V2.EXE") << "CONFIG.V2.EXE"
                                 << "Config";
  // The first dot is the first character here, so nothing is left of the name.
  QTest::newRow("leading dot") << "/usr/bin/.Orvalex"
                               << "";
  QTest::newRow("no extension") << "/usr/bin/Orvalex"
                                << "Orvalex";
  // The accented capitals must change case as well: the first letter stays a capital and the last
  // but one becomes small, which a conversion limited to ASCII would miss.
  QTest::newRow("ANSI letters") << "\xC3\x89RIC\xC3\x83O.EXE"
                                << "\xC3\x89ric\xC3\xA3o";
}

void TestMainWindow::titleRule() {
  QFETCH(QString, file);
  QFETCH(QString, title);
  // The rows are Unicode but the function works on ANSI bytes, hence a conversion on the way in
  // and another on the way out.
  QCOMPARE(AnsiToUnicode(ApplicationTitleFromPath(UnicodeToAnsi(file))), title);
}

void TestMainWindow::startWithBaseIni_data() {
  QTest::addColumn<QByteArray>("base"); // "<dir>" makes a folder
  // Needed beside the contents because an empty QByteArray alone cannot tell a missing file from
  // one of 0 bytes.
  QTest::addColumn<bool>("present");
  QTest::addColumn<QString>("host");
  QTest::addColumn<QString>("error");
  QTest::newRow("no Base.ini") << QByteArray() << false << ""
                               << "";
  QTest::newRow("127.0.0.1")
      << Bytes("127.0.0.1" + kConn + "\r\n") << true << "127.0.0.1"
      << "";
  // The host is what stands before the first colon, without blanks and tabs around it. In the same
  // way "radio:8080:\Brenix..." further down yields "radio", and a line with no colon yields
  // nothing.
  QTest::newRow("blanks and tabs")
      << Bytes(" \t127.0.0.1 \t" + kConn + "\r\n") << true << "127.0.0.1"
      << "";
  QTest::newRow("no colon") << QByteArray("127.0.0.1\r\n") << true << ""
                            << "";
  QTest::newRow("empty first line")
      << Bytes("\r\n127.0.0.1" + kConn + "\r\n") << true << ""
      << "";
  QTest::newRow("host with colon")
      << Bytes("radio:8080" + kConn + "\r\n") << true << "radio"
      << "";
  // No bytes means no first line to fetch, hence the index error. The row with an empty first line
  // does have a line, so it gives an empty host and no error.
  QTest::newRow("0 bytes") << QByteArray("") << true << ""
                           << "List index out of bounds (0)";
  // The length 6 is passed because a constructor that measures the string would stop at the
  // leading NUL. The expected result is the same as for an empty file.
  QTest::newRow("NUL first") << QByteArray("\0abc:x", 6) << true << ""
                             << "List index out of bounds (0)";
  QTest::newRow("folder") << QByteArray("<dir>") << true << ""
                          << "";
}

// FormCreate's saved host, and after an error box a normal start.
void TestMainWindow::startWithBaseIni() {
  QFETCH(QByteArray, base);
  QFETCH(bool, present);
  QFETCH(QString, host);
  QFETCH(QString, error);
  // The file must be in place before the windows are made, because the saved host is read at that
  // point.
  TempDriveC drive;
  if (present && base == "<dir>")
    QDir().mkpath(drive.path("Base.ini"));
  else if (present)
    drive.write("Base.ini", base);
  // Must exist before start-up: an error box is modal and would hold up the test if nothing
  // answered it.
  BoxAnswerer boxes;
  StartProgramWindows();
  if (error.isEmpty()) {
    QCOMPARE(boxes.boxes.size(), size_t(0));
  } else {
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].kind, TBoxKind::Error);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes[0].caption, Application->Title());
    QCOMPARE(AnsiToUnicode(boxes.boxes[0].text), error);
  }
  QCOMPARE(AnsiToUnicode(Frm_Conecte->CBDNS->Text()), host);
  QVERIFY(Frm_Conecte->isVisible());
  QCOMPARE(Frm_Conecte->Panel2->Caption(), AnsiString("Desconectado..."));
  EndProgramWindows();
  // Compared after the windows have ended, so a write during closing would be noticed too. The
  // folder row has no contents to compare.
  if (present && base != "<dir>")
    QCOMPARE(drive.read("Base.ini"), base); // only read
}

void TestMainWindow::baseIniHeldByAnotherProgram() {
  TempDriveC drive;
  drive.write("Base.ini", Bytes("10.0.0.9" + kConn + "\r\n"));
  BoxAnswerer boxes;
  {
    // The inner block limits the hold to start-up. Checking locked() first makes sure that the
    // file really was held when the program tried to read it.
    HeldFile held(drive.path("Base.ini"));
    QVERIFY(held.locked());
    StartProgramWindows();
  }
  QCOMPARE(boxes.boxes.size(), size_t(1));
  // The box has to name the path as the program knows it, not the temporary place where the test
  // keeps the file.
  QCOMPARE(boxes.boxes[0].text,
           AnsiString("Cannot open file C:\\Brenix\\Base.ini"));
  QCOMPARE(Frm_Conecte->CBDNS->Text(), AnsiString());
  QVERIFY(Frm_Conecte->isVisible());
  EndProgramWindows();
}

void TestMainWindow::windowAtStart() {
  TempDriveC drive;
  StartProgramWindows();
  TFrm_Conecte *w = Frm_Conecte;
  QVERIFY(QTest::qWaitForWindowExposed(w));
  QCOMPARE(w->windowTitle(), QString::fromUtf8(kMainCaption));
  QCOMPARE(w->size(), QSize(400, 144));
  QCOMPARE(w->Panel1->geometry(), QRect(0, 0, 400, 144));
  // Positions are relative to the widget's parent. A width of 0 marks a label, for which just the
  // top left corner is compared, since its size depends on the font.
  struct Place {
    QWidget *widget;
    QRect bounds;
  } places[] = {
      {w->Label1, QRect(18, 20, 0, 0)},
      {w->Label2, QRect(17, 119, 0, 0)},
      {w->SpeedButton1, QRect(150, 21, 19, 17)},
      {w->SpeedButton2, QRect(190, 21, 19, 17)},
      {w->SpeedButton3, QRect(170, 21, 19, 17)},
      {w->CBDNS, QRect(17, 39, 194, 21)},
      {w->BitBtn1, QRect(214, 31, 91, 29)},
      {w->Panel2, QRect(16, 71, 370, 35)},
      {w->BitBtn2, QRect(305, 31, 81, 29)},
      {w->CBRadios, QRect(17, 39, 194, 21)},
  };
  for (const Place &p : places) {
    if (p.bounds.width() == 0) // labels size themselves to their text
      QCOMPARE(p.widget->pos(), p.bounds.topLeft());
    else
      QCOMPARE(p.widget->geometry(), p.bounds);
  }
  // The name box lies over the host box.
  QCOMPARE(w->childAt(100, 50) == w->CBRadios ||
               w->CBRadios->isAncestorOf(w->childAt(100, 50)),
           true);
  QCOMPARE(w->Label1->text(), QString::fromUtf8("Escolha a r\xC3\xA1"
                                                "dio"));
  QCOMPARE(w->BitBtn1->text(), QString("&Conectar"));
  QCOMPARE(w->BitBtn2->text(), QString("&Fechar"));
  QCOMPARE(w->Panel2->font().pixelSize(), 20);
  QCOMPARE(w->BitBtn1->font().pixelSize(), 12);
  QVERIFY(w->BitBtn1->font().bold());
  QCOMPARE(w->BitBtn1->cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(w->SpeedButton3->cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(w->CBRadios->cursor().shape(), Qt::ArrowCursor);
  QVERIFY(!w->BitBtn1->icon().isNull());
  // The wording of this label is not fixed here. It only has to be there and end inside the 400
  // pixels of the window.
  QVERIFY(!w->Label2->text().isEmpty());
  QVERIFY(w->Label2->geometry().right() < 400);
  // Centred on the screen.
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  // One pixel of play, because QRect::center works in whole pixels and rounds for even sizes.
  QVERIFY(qAbs(w->frameGeometry().center().x() - screen.center().x()) <= 1);
  QVERIFY(qAbs(w->frameGeometry().center().y() - screen.center().y()) <= 1);
  // The start-up dialog exists and stays hidden.
  QVERIFY(FrmAdiciona);
  QVERIFY(!FrmAdiciona->isVisible());
  EndProgramWindows();
}

// Both windows sit where the system centres them: the screen's room left
// over, halved and rounded down.
void TestMainWindow::windowsCentred() {
  // Worked for 1024 x 768: the main window gets (1024 - 400) / 2 = 312 and (768 - 144) / 2 = 312;
  // the dialog gets (1024 - 265) / 2 = 379.5, so 379, and (768 - 141) / 2 = 313.5, so 313. A test
  // screen of another size needs its own row.
  const struct {
    QSize screen;
    QPoint main, dialog; // 400 x 144 and 265 x 141 without a frame
  } known[] = {
      {{1024, 768}, {312, 312}, {379, 313}},
      {{1280, 1024}, {440, 440}, {507, 441}},
  };
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // The dialog's -1 means that no row matched the screen, which no place in the table can be
  // mistaken for.
  QPoint main, dialog(-1, -1);
  for (const auto &k : known)
    if (k.screen == screen) {
      main = k.main;
      dialog = k.dialog;
    }
  if (dialog.x() < 0)
    QFAIL(qPrintable(QString("no places known for a %1 x %2 screen")
                         .arg(screen.width())
                         .arg(screen.height())));
  TempDriveC drive;
  StartProgramWindows();
  QVERIFY(QTest::qWaitForWindowExposed(Frm_Conecte));
  QCOMPARE(Frm_Conecte->frameGeometry().topLeft(), main);
  QPoint shown;
  // The callback gets the dialog while it is open, notes its place and closes it. The comparison
  // waits until afterwards, because a failed check inside the lambda would leave just the lambda.
  WithModal([] { Frm_Conecte->SpeedButton1->click(); },
            [&](QWidget *d) {
              shown = d->frameGeometry().topLeft();
              d->close();
            });
  QCOMPARE(shown, dialog);
  EndProgramWindows();
}

void TestMainWindow::tabOrder() {
  TempDriveC drive;
  StartProgramWindows();
  TFrm_Conecte *w = Frm_Conecte;
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w));
  // Focus arrives through events after activation, so this waits for it. The loop below counts its
  // steps from BitBtn1.
  QTRY_COMPARE(QApplication::focusWidget(), w->BitBtn1);
  // A full round: the fourth Tab comes back to BitBtn1, and Backtab from there must land on CBDNS
  // again.
  QWidget *expected[] = {w->BitBtn2, w->CBRadios, w->CBDNS, w->BitBtn1};
  for (QWidget *next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *f = QApplication::focusWidget();
    // The focus may be on a combo box or on the edit field inside it; both count as that stop.
    QVERIFY2(f == next || next->isAncestorOf(f),
             qPrintable(f ? f->objectName() : "none"));
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QVERIFY(w->CBDNS->isAncestorOf(QApplication::focusWidget()) ||
          QApplication::focusWidget() == w->CBDNS);
  EndProgramWindows();
}

void TestMainWindow::comboAutoCompletion() {
  TempDriveC drive;
  StartProgramWindows();
  TFrm_Conecte *w = Frm_Conecte;
  AddThreeStations(w);
  QSignalSpy selects(w->CBRadios, &TComboBox::OnSelect);
  QLineEdit *edit = w->CBRadios->lineEdit();
  QWidget *keys = Keyboard(w->CBRadios);
  QVERIFY(keys);

  // "r" already chooses item 0, the first that begins so, and "a" keeps it, which makes one
  // OnSelect. The typed letters keep their case and the rest of the item is added as highlighted
  // text: "ra" + "DIO ALFA".
  QTest::keyClicks(keys, "ra");
  QCOMPARE(w->CBRadios->ItemIndex(), 0);
  QCOMPARE(edit->text(), QString("raDIO ALFA"));
  QCOMPARE(edit->selectedText(), QString("DIO ALFA"));
  QCOMPARE(selects.count(), 1);
  QCOMPARE(w->CBDNS->ItemIndex(), 0); // CBRadiosSelect ran
  QCOMPARE(w->CBDNS->Text(), AnsiString("alfa.example"));

  // Typing replaces the highlighted rest. "radio al" fits items 0 and 2 alike, and the earlier one
  // stays chosen.
  QTest::keyClicks(keys, "dio al");
  QCOMPARE(w->CBRadios->ItemIndex(), 0);
  QCOMPARE(selects.count(), 1); // the selection did not change

  // "radio ale" no longer fits RADIO ALFA, so the selection jumps to item 2 and the host box
  // follows through OnSelect.
  QTest::keyClicks(keys, "e");
  QCOMPARE(w->CBRadios->ItemIndex(), 2);
  QCOMPARE(edit->text(), QString("radio aleGRIA"));
  QCOMPARE(selects.count(), 2);
  QCOMPARE(w->CBDNS->Text(), AnsiString("alegria.example"));

  // A text that no item begins with is entered as typed.
  edit->clear();
  QTest::keyClicks(keys, "xyz");
  // Nothing is added to the text, and OnSelect stays at 2.
  QCOMPARE(edit->text(), QString("xyz"));
  QCOMPARE(selects.count(), 2);

  // Letters of the code page compare without case.
  edit->clear();
  QTest::keyClicks(keys, QString::fromUtf8("R\xC3\x81"));
  QCOMPARE(w->CBRadios->ItemIndex(), 1);
  QCOMPARE(selects.count(), 4); // "R" chose item 0, then "RÁ" item 1

  // Choosing with the arrow keys is a selection too.
  QTest::keyClick(keys, Qt::Key_Down);
  QCOMPARE(w->CBRadios->ItemIndex(), 2);
  QCOMPARE(selects.count(), 5);
  EndProgramWindows();
}

void TestMainWindow::comboTextEqualToItemChoosesNothing_data() {
  QTest::addColumn<int>("key");
  // Enter and loss of focus are the moments when a plain editable QComboBox looks its text up in
  // the list and takes the matching item. TComboBox must not do that.
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("Tab away") << int(Qt::Key_Tab);
}

// Only the list, the arrow keys and auto-completion choose an item.
void TestMainWindow::comboTextEqualToItemChoosesNothing() {
  QFETCH(int, key);
  TempDriveC drive;
  StartProgramWindows();
  TComboBox *box = Frm_Conecte->CBRadios;
  box->Items().Add("Alfa");
  box->Items().Add("Beta");
  // The text equals item 1 exactly, which is the case that would tempt a lookup. It is set before
  // the spy exists, so the spy sees just what the key causes.
  box->SetText("Beta");
  QSignalSpy selects(box, &TComboBox::OnSelect);
  QWidget *keys = Keyboard(box);
  QVERIFY(keys);
  QTest::keyClick(keys, Qt::Key(key));
  QCOMPARE(box->ItemIndex(), -1);
  QCOMPARE(box->Text(), AnsiString("Beta"));
  QCOMPARE(selects.count(), 0);
  EndProgramWindows();
}

void TestMainWindow::comboBackspaceAndItemIndex() {
  TempDriveC drive;
  StartProgramWindows();
  TComboBox *box = Frm_Conecte->CBRadios;
  box->Items().Add("Alfa");
  box->Items().Add("Beta");
  QSignalSpy selects(box, &TComboBox::OnSelect);
  QLineEdit *edit = box->lineEdit();
  QWidget *keys = Keyboard(box);
  QVERIFY(keys);
  QTest::keyClicks(keys, "b");
  QCOMPARE(box->ItemIndex(), 1);
  // The text left over, "b", still begins "Beta". It must not be completed again after a deletion,
  // or Backspace could never shorten the text.
  QTest::keyClick(keys, Qt::Key_Backspace); // removes the highlighted "eta"
  QCOMPARE(edit->text(), QString("b"));
  QCOMPARE(box->ItemIndex(), -1);
  QCOMPARE(selects.count(), 1);

  // Setting the index from code also sets the text, and -1 empties it, but neither counts as a
  // choice by the user.
  box->SetItemIndex(0);
  QCOMPARE(box->Text(), AnsiString("Alfa"));
  box->SetItemIndex(-1);
  QCOMPARE(box->Text(), AnsiString());
  box->SetItemIndex(5); // outside the list: no selection
  QCOMPARE(box->ItemIndex(), -1);
  QCOMPARE(selects.count(), 1); // setting ItemIndex raised nothing
  EndProgramWindows();
}

void TestMainWindow::comboItemList() {
  TempDriveC drive;
  StartProgramWindows();
  TComboBox *box = Frm_Conecte->CBDNS;
  // A plain QComboBox makes the first item added to an empty list its current one and would
  // overwrite this text.
  box->SetText("typed");
  box->Items().Add("one");
  QCOMPARE(box->ItemIndex(), -1); // appending selects nothing
  QCOMPARE(box->Text(), AnsiString("typed"));
  box->Items().Add("TWO");
  // The search ignores case but wants the whole item: "two" finds "TWO" and "tw" finds nothing.
  QCOMPARE(box->Items().IndexOf("two"), 1);
  QCOMPARE(box->Items().IndexOf("tw"), -1);
  // Indexes outside the list are treated differently by each call: Get returns an empty string,
  // Delete(-1) further down does nothing, and Put(-1) throws EStringListError.
  QCOMPARE(box->Items().Get(7), AnsiString());
  QCOMPARE(box->Items().Get(-1), AnsiString());
  // Selects "TWO" at index 1. Removing "one" in front of it shifts the selection to index 0
  // without losing it.
  box->SetItemIndex(1);
  box->Items().Delete(0);
  QCOMPARE(box->ItemIndex(), 0); // the selected item moved up
  box->Items().Delete(0);
  QCOMPARE(box->ItemIndex(), -1); // the selected item went away
  // The text in the box outlives its item. Clear, below, leaves the text alone in the same way.
  QCOMPARE(box->Text(), AnsiString("TWO"));
  box->Items().Delete(-1);
  QVERIFY_THROWS_EXCEPTION(EStringListError, box->Items().Put(-1, "x"));
  box->Items().Add("three");
  box->SetText("kept");
  box->Items().Clear();
  QCOMPARE(box->Items().Count(), 0);
  QCOMPARE(box->Text(), AnsiString("kept"));
  EndProgramWindows();
}

// The hourglass comes and goes over a cursor that someone else set.
void TestMainWindow::screenCursorLeavesOthers() {
  // Qt keeps override cursors on a stack. The hourglass has to go on top of this one, and taking
  // it away must uncover it again.
  QApplication::setOverrideCursor(Qt::IBeamCursor);
  Screen->SetCursor(crHourGlass);
  const QCursor *during = QApplication::overrideCursor();
  // BlankCursor stands for "no override cursor" and matches neither expected shape. The shape is
  // copied at once because the pointer does not outlast the stack entry.
  const Qt::CursorShape duringShape =
      during ? during->shape() : Qt::BlankCursor;
  Screen->SetCursor(crDefault);
  const QCursor *after = QApplication::overrideCursor();
  const Qt::CursorShape afterShape = after ? after->shape() : Qt::BlankCursor;
  // The stack is emptied before the checks, because a failed check returns and would leave a
  // cursor set for the tests that follow.
  while (QApplication::overrideCursor())
    QApplication::restoreOverrideCursor();
  QCOMPARE(duringShape, Qt::WaitCursor);
  QCOMPARE(afterShape, Qt::IBeamCursor);
  QCOMPARE(Screen->Cursor(), crDefault);
}

void TestMainWindow::comboDroppedDown_data() {
  QTest::addColumn<QString>("close");
  QTest::newRow("Enter") << "Enter";
  QTest::newRow("Tab") << "Tab";
  QTest::newRow("click outside the list") << "click";
}

// With the list dropped down the keys act as with it closed, and closing it
// keeps the selection. Keys come through the X server, as from a keyboard.
void TestMainWindow::comboDroppedDown() {
  QFETCH(QString, close);
  TempDriveC drive;
  StartProgramWindows();
  TFrm_Conecte *w = Frm_Conecte;
  AddThreeStations(w);
  TComboBox *box = w->CBRadios;
  QLineEdit *edit = box->lineEdit();
  // The view sits in a popup window of its own, so the visibility of that window tells whether the
  // list is dropped down.
  QWidget *list = box->view()->window();
  QSignalSpy selects(box, &TComboBox::OnSelect);
  w->activateWindow(); // as a window manager does with a new window
  QVERIFY(QTest::qWaitForWindowActive(w));
  QTRY_COMPARE(QApplication::focusWidget(), w->BitBtn1);
  // Two stops on from BitBtn1: first BitBtn2, then the name box.
  QVERIFY(PressKey("Tab"));
  QVERIFY(PressKey("Tab"));
  QTRY_VERIFY(box->isAncestorOf(QApplication::focusWidget()));
  QVERIFY(PressKey("Down", kAlt));
  QTRY_VERIFY(list->isVisible());

  // Each step: the text, the selection, OnSelect so far, the host box.
  auto check = [&](const QString &text, int index, int count, int hostIndex) {
    // Keys sent through the X server arrive some time later, so the text is waited for and the
    // other values are read once it is right. A failed check here leaves the lambda, not the test,
    // but the test is still marked as failed.
    QTRY_COMPARE(edit->text(), text);
    QCOMPARE(box->ItemIndex(), index);
    QCOMPARE(selects.count(), count);
    QCOMPARE(w->CBDNS->ItemIndex(), hostIndex);
    QVERIFY(list->isVisible());
  };
  QVERIFY(TypeText("ra"));
  check("raDIO ALFA", 0, 1, 0);
  QCOMPARE(edit->selectedText(), QString("DIO ALFA"));
  QCOMPARE(w->CBDNS->Text(), AnsiString("alfa.example"));
  // The arrow moves from item 0 to item 1 with the list open and counts as a choice, so OnSelect
  // goes from 1 to 2 and the host box follows.
  QVERIFY(PressKey("Down"));
  check(QString::fromUtf8("R\xC3\xA1"
                          "dio Beta"),
        1, 2, 1);
  QVERIFY(PressKey("Up"));
  check("RADIO ALFA", 0, 3, 0);
  // Nothing is highlighted after an arrow key, so this removes the last letter. "RADIO ALF" still
  // begins item 0 but is not completed. The host box keeps item 0, since no OnSelect ran to change
  // it.
  QVERIFY(PressKey("BackSpace"));
  check("RADIO ALF", -1, 3, 0); // no selection, no OnSelect
  QVERIFY(TypeText("e"));
  check("RADIO ALFe", -1, 3, 0); // no item begins so: entered as typed
  // Takes the "e" away again. The "a" then makes "RADIO ALFa", which matches item 0 in full, so
  // OnSelect reaches 4 and the small letter stays.
  QVERIFY(PressKey("BackSpace"));
  QVERIFY(TypeText("a"));
  check("RADIO ALFa", 0, 4, 0); // as typed, and the rest of the item
  // From item 0 through item 1 to item 2, one OnSelect for each step: 5, then 6.
  QVERIFY(PressKey("Down"));
  QVERIFY(PressKey("Down"));
  check("RADIO ALEGRIA", 2, 6, 2);
  QCOMPARE(w->CBDNS->Text(), AnsiString("alegria.example"));

  if (close == "Enter") {
    QVERIFY(PressKey("Return"));
  } else if (close == "Tab") {
    QVERIFY(PressKey("Tab"));
  } else {
    // Near the right edge of Panel2: with the panel at 16, 71 and 370 wide, this is 376, 81 in the
    // window. The name box ends at about 211, so the list should not reach that far, and the next
    // line makes sure.
    const QPoint outside =
        w->Panel2->mapToGlobal(QPoint(w->Panel2->width() - 10, 10));
    QVERIFY(!list->geometry().contains(outside));
    QVERIFY(ClickScreenPoint(outside.x(), outside.y()));
  }
  QTRY_VERIFY(!list->isVisible());
  QCOMPARE(box->ItemIndex(), 2);
  QCOMPARE(edit->text(), QString("RADIO ALEGRIA"));
  // Still 6: closing the list must not report the item a second time.
  QCOMPARE(selects.count(), 6);
  QCOMPARE(w->CBDNS->ItemIndex(), 2);
  QWidget *focus = QApplication::focusWidget();
  if (close == "Tab") // Tab goes on to the next tab stop as well
    QTRY_VERIFY(w->CBDNS->isAncestorOf(QApplication::focusWidget()));
  else
    QVERIFY(box->isAncestorOf(focus));
  EndProgramWindows();
}

// "&Fechar" (Alt+F) closes the main window and the message loop ends.
void TestMainWindow::fecharEndsTheLoop_data() {
  QTest::addColumn<bool>("tabAndKey"); // else its Alt key
  QTest::addColumn<int>("key");
  QTest::newRow("Alt+F") << false << int(Qt::Key_F);
  // A focused button is pressed by Enter, as by Space.
  QTest::newRow("Tab, Enter") << true << int(Qt::Key_Return);
  QTest::newRow("Tab, Space") << true << int(Qt::Key_Space);
}

void TestMainWindow::fecharEndsTheLoop() {
  QFETCH(bool, tabAndKey);
  QFETCH(int, key);
  TempDriveC drive;
  Application->CreateForm(Frm_Conecte);
  Application->CreateForm(FrmAdiciona);
  bool clicked = false;
  // Serves as the context of both timers. When it dies at the end of the function, also after an
  // early return, a pending timer is dropped and cannot touch the local variables its lambda
  // refers to.
  QObject timers; // the timers end with this case
  // The step is put on a timer because Run does not return until the loop ends, so the keys must
  // come from inside that loop.
  QTimer::singleShot(100, &timers, [&] {
    Frm_Conecte->activateWindow();
    if (!QTest::qWaitForWindowActive(Frm_Conecte))
      return;
    // Set before the key goes out, since the key may close the window straight away. It tells a
    // loop ended by the button from one that stopped before the key was sent.
    clicked = true;
    if (!tabAndKey) {
      QTest::keyClick(Frm_Conecte, Qt::Key(key), Qt::AltModifier);
      return;
    }
    // BitBtn1 has the focus at the start, so one Tab should reach BitBtn2. If it does not, the
    // loop is ended with 98 instead of waiting for the time limit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (QApplication::focusWidget() != Frm_Conecte->BitBtn2) {
      clicked = false;
      QCoreApplication::exit(98);
      return;
    }
    QTest::keyClick(Frm_Conecte->BitBtn2, Qt::Key(key));
  });
  // Ends the loop with 99 if the key did not, so a failure shows as a wrong result and not as a
  // hang.
  QTimer::singleShot(kLongWait, &timers, [] { QCoreApplication::exit(99); });
  QCOMPARE(Application->Run(), 0);
  QVERIFY(clicked);
  QVERIFY(!Frm_Conecte->isVisible());
  EndProgramWindows();
}

void TestMainWindow::realProgramEndsOnCloseRequest() {
  TempDriveC drive;
  drive.write("Base.ini", Bytes("127.0.0.1" + kConn + "\r\n"));
  QProcess p;
  // The program reads no command line, not even Qt's own options.
  p.start(ORVALEX_BINARY, {"-platform", "no-such-platform", "-reverse"});
  QVERIFY(p.waitForStarted());
  // The program is another process, so its window can only be found by title, within 10 seconds.
  HWND wnd = WaitForWindow(kMainCaption, 10000);
  QVERIFY2(wnd, "the main window did not appear");
  // Posting returns at once; the program's own loop handles the close request, and the end of the
  // process is waited for next.
  QVERIFY(PostMessageA(wnd, WM_CLOSE, 0, 0));
  QVERIFY(p.waitForFinished(10000));
  // The exit code has meaning only after a normal exit, so a crash is ruled out first.
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 0);
}

void TestMainWindow::realProgramWithoutClientLibrary() {
  TempDriveC drive;
  // An empty Base.ini would show an error box if start-up read it.
  drive.write("Base.ini", "");
  drive.write("Radios.txt", "A-1.2.3.4\r\n");
  QTemporaryDir lib;
  QFile broken(lib.path() + "/libfbclient.so.2");
  // Opening for writing creates an empty file, which the loader cannot use as a library.
  // LD_LIBRARY_PATH puts its folder ahead of the system's, so the broken file is found before an
  // installed one.
  QVERIFY(broken.open(QIODevice::WriteOnly));
  broken.close();
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LD_LIBRARY_PATH", lib.path());
  // The changed environment goes to the child alone; this process keeps its own library path.
  p.setProcessEnvironment(env);
  p.start(ORVALEX_BINARY, {});
  QVERIFY(p.waitForStarted());
  HWND box = WaitForWindow("Application Error", 10000);
  QVERIFY2(box, "no start-up error box");
  // The error box must come in place of the main window, not beside it.
  QCOMPARE(CountWindows(kMainCaption), 0);
  QVERIFY(PostMessageA(box, WM_CLOSE, 0, 0)); // the box's OK
  QVERIFY(p.waitForFinished(10000));
  QCOMPARE(p.exitCode(), 1);
  // Start-up that fails this early must leave the folder alone: the station list keeps its bytes,
  // and the listing, hidden files included, shows no new file.
  QCOMPARE(drive.read("Radios.txt"), QByteArray("A-1.2.3.4\r\n"));
  QDir dir(drive.path(""));
  QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden),
           QStringList({"Base.ini", "Radios.txt"}));
}

// The box that ends a start-up without the client library, and what start-up
// leaves behind.
void TestMainWindow::startupErrorBox() {
  TempDriveC drive;
  drive.write("Base.ini", ""); // FormCreate would fail on it, if it ran
  // Makes the same failure inside this process, where the box can be examined. The name is put
  // back before the first check, so a failed check cannot pass it on to later tests.
  IBSetClientLibraryNameForTesting("libfbclient-missing.so.2");
  BoxAnswerer boxes;
  bool failed = false;
  try {
    Application->CreateForm(Frm_Conecte);
  } catch (const Exception &e) {
    failed = true;
    // Called inside the catch block, while the exception still exists.
    ShowStartupError(e);
  }
  IBSetClientLibraryNameForTesting("libfbclient.so.2");
  QVERIFY(failed);
  // The failed form may leave neither a reference nor an entry among the application's forms.
  QCOMPARE(Frm_Conecte, nullptr);
  QVERIFY(Application->Forms().empty());
  QCOMPARE(boxes.boxes.size(), size_t(1));
  const BoxRecord &box = boxes.boxes[0];
  QCOMPARE(box.kind, TBoxKind::Startup);
  QCOMPARE(box.caption, AnsiString("Application Error"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons.size(), 1);
  // The text is built from the exception's class name, the module name and, after a line break,
  // the exception's message. The module is this test program, since the form is made in it.
  QCOMPARE(box.text,
           AnsiString("Exception EIBClientError in module test_mainwindow.\r\n"
                      "InterBase library libfbclient.so.2 not found in the "
                      "path. Please install InterBase to use this "
                      "functionality"));
}

void TestMainWindow::createFormRefersFromTheStart_data() {
  QTest::addColumn<bool>("fail");
  QTest::newRow("made") << false;
  QTest::newRow("making fails") << true;
}

// The global reference of a window points at it while it is made, so its
// handlers may use it; a failed making leaves it empty and owned by none.
void TestMainWindow::createFormRefersFromTheStart() {
  QFETCH(bool, fail);
  // The fields are static and keep what the previous row left in them, so each row starts by
  // setting all three.
  ProbeForm::ref = nullptr;
  ProbeForm::sawItself = false;
  ProbeForm::fail = fail;
  bool thrown = false;
  try {
    Application->CreateForm(ProbeForm::ref);
  } catch (const Exception &) {
    thrown = true;
  }
  QVERIFY(ProbeForm::sawItself);
  QCOMPARE(thrown, fail);
  // Both checks follow the row: when making fails, the reference is null and there are 0 forms;
  // otherwise it is set and there is 1, which cleanup removes.
  QCOMPARE(ProbeForm::ref == nullptr, fail);
  QCOMPARE(Application->Forms().size(), size_t(fail ? 0 : 1));
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
