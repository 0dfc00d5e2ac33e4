// The station list: loading and choosing in the main window, and the add,
// edit and delete commands with their dialog, driven as a user would.
#include "FileFaults.h"
#include "GuiSupport.h"
#include "TestSupport.h"
#include "U_Adiciona.h"
#include "U_Orvalex.h"
#include "XDisplay.h"
#include "rtl/CodePage.h"
#include "vcl/Forms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A line is the name, a hyphen and the host, ended by CR LF. The tests use this both as the file
// to load and as the start of the expected result.
const QByteArray kThree = "Alfa-alfa.example\r\n"
                          "Beta-beta.example\r\n"
                          "Gama-gama.example\r\n";

// "Esta emissora já está cadastrada!" in the ANSI code page.
const AnsiString kListed = "Esta emissora j\xE1 est\xE1 cadastrada!";
// The literal is split after \xF5 because a hex escape takes in every hex digit that follows:
// "\xF5es" would read the "e" as part of the number. The "R\xE1" "dio" texts further down are
// split for the same reason.
const AnsiString kControlCharacter =
    "O nome e o DNS da emissora n\xE3o podem conter caracteres de controle, "
    "como quebras de linha ou tabula\xE7\xF5"
    "es.";

// The host stands before the first colon and the database path after it, so "beta.example" gives
// "beta.example:\Brenix\Brenixdb\Brenixdb.gdb".
QByteArray BaseIni(const QByteArray &host) {
  return host + ":\\Brenix\\Brenixdb\\Brenixdb.gdb\r\n";
}

// Keeps the order of the box, so a position in the result is also the item index. The texts are
// converted to Unicode to compare with plain QString literals.
QStringList Items(TComboBox *box) {
  QStringList out;
  for (int i = 0; i < box->Items().Count(); ++i)
    out << AnsiToUnicode(box->Items().Get(i));
  return out;
}

// Hidden and system entries and folders are listed too, so that a left-over temporary of any such
// kind breaks the comparison with the expected list. Sorting by name makes that comparison
// independent of the order on disk.
QStringList FilesIn(const TempDriveC &drive) {
  return QDir(drive.path(""))
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                     QDir::NoDotAndDotDot,
                 QDir::Name);
}

// Identity and age of a file, to tell a rewrite from no write at all.
struct Stamp {
  // Changes when the file is replaced by another one, as a rename over it does, even if the times
  // were equal.
  ino_t inode = 0;
  // Whole seconds. A rewrite in the same second as the file's creation would not show, which is
  // why the tests backdate the file with Age() first.
  time_t mtime = 0;
  bool operator==(const Stamp &o) const {
    return inode == o.inode && mtime == o.mtime;
  }
};

// A file that cannot be examined gives the zero stamp, so two stamps of a missing file compare
// equal.
Stamp StampOf(const QString &path) {
  struct stat st {};
  if (::stat(path.toLocal8Bit().constData(), &st) != 0)
    return {};
  return {st.st_ino, st.st_mtime};
}

// Backdates the file so that any rewrite shows in its time.
void Age(const QString &path) {
  // Access and modification time both go to a moment in 2001, far from the time any test runs.
  // Call this before StampOf(), or the reference stamp holds the time from before the backdating.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0);
}

// Runs `open`, which opens the station dialog modally, and `act` on it while
// it is open. The dialog is closed afterwards if `act` left it open (also
// when a check in `act` failed), so the modal loop always ends.
void InDialog(const std::function<void()> &open,
              const std::function<void(TFrmAdiciona *)> &act) {
  // The call comes back when `open` does, which for a modal dialog is after it has closed. The
  // second function therefore runs in the middle of `open`.
  WithModal(open, [&](QWidget *modal) {
    auto *dialog = qobject_cast<TFrmAdiciona *>(modal);
    // The cast gives null for a window of another class. The comparison with the global also
    // rejects a station dialog other than the one FrmAdiciona now points to.
    if (dialog && dialog == FrmAdiciona)
      act(dialog);
    else
      QFAIL("the modal window is not the station dialog just made");
    // A failed check inside `act` returns from `act` alone, so control still reaches this point.
    if (modal->isVisible())
      modal->close();
  });
}

// Types the text key by key; letters outside ASCII come as the key's text.
void Type(QLineEdit *edit, const QString &text) {
  // Typing replaces what the edit held, which matters in edit mode where the texts of the station
  // are already there.
  edit->clear();
  for (QChar c : text) {
    // keyClick() takes a plain char, enough for ASCII. A letter such as "á" has no such key, so
    // the event carries the letter as its text.
    if (c.unicode() < 128)
      QTest::keyClick(edit, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                          Qt::NoModifier);
  }
}

// Clicks the main window's command button through the X server, as the
// mouse does, and runs `act` on the station dialog that opens.
void ClickIntoDialog(QWidget *command,
                     const std::function<void(TFrmAdiciona *)> &act) {
  TFrm_Conecte *w = Frm_Conecte;
  // The click goes to a place on the screen, so the window must be there first. A failed check
  // here returns from this helper, not from the test that called it.
  QVERIFY(QTest::qWaitForWindowExposed(w));
  const QPoint at = command->mapToGlobal(command->rect().center());
  // Tells the opening side that `act` has run. It is set also when a check in `act` failed, since
  // that leaves `act` only, so the wait below does not run to its limit.
  bool done = false;
  InDialog(
      [&] {
        QVERIFY(ClickScreenPoint(at.x(), at.y()));
        // The click reaches the program as an event, so this wait has to run the event loop. The
        // dialog opens inside that loop and `act` works on it there; the wait goes on after the
        // dialog has closed.
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
      },
      [&](TFrmAdiciona *d) {
        act(d);
        done = true;
      });
}

// For the program's own messages, as opposed to errors: no icon, and the application's title as
// caption. A mismatch marks the test as failed but returns to the caller, which goes on.
void CheckProgramBox(const BoxRecord &box, const AnsiString &text) {
  QCOMPARE(box.kind, TBoxKind::Message);
  QCOMPARE(box.caption, Application->Title());
  QCOMPARE(box.icon, QMessageBox::NoIcon);
  QCOMPARE(box.text, text);
}

// The text is compared in Unicode because callers pass the expected message as a QString.
void CheckErrorBox(const BoxRecord &box, const QString &text) {
  QCOMPARE(box.kind, TBoxKind::Error);
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.caption, Application->Title());
  QCOMPARE(AnsiToUnicode(box.text), text);
}

} // namespace

class TestStations : public QObject {
  Q_OBJECT

public:
  TestStations() { new TApplication; }

private Q_SLOTS:
  // There is no init() to start the windows, because each test must first put its files on the
  // drive. Tests also end the windows themselves while their TempDriveC still exists; this call
  // covers a test that left early on a failed check, and otherwise comes as a second one.
  void cleanup() { EndProgramWindows(); }

  void showSelectsSavedStation_data();
  void showSelectsSavedStation();
  void stationFileHeldByAnotherProgram();
  void pickStation_data();
  void pickStation();
  void failedSaveKeepsOldFile_data();
  void failedSaveKeepsOldFile();

  void dialogLayout_data();
  void dialogLayout();
  void addStation_data();
  void addStation();
  void refusedTexts_data();
  void refusedTexts();
  void editsHoldAtMost4095();
  void typedAtOnce_data();
  void typedAtOnce();
  void pasteIntoEdits_data();
  void pasteIntoEdits();
  void editStation_data();
  void editStation();
  void editWithoutSelection();
  void lowerCaseModeAdds();
  void deleteStation_data();
  void deleteStation();
  void eachCommandMakesItsDialog();
};

// --- main window -------------------------------------------------------------

void TestStations::showSelectsSavedStation_data() {
  // Null and empty differ in these columns: a null array means that the file is not written at
  // all.
  QTest::addColumn<QByteArray>("radios"); // null: no Radios.txt
  QTest::addColumn<QByteArray>("saved");  // null: no Base.ini
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QStringList>("hosts");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("hostText");
  QTest::addColumn<QString>("nameText");

  const QByteArray list = "Alfa-alfa.example\r\n"
                          "Beta-Radio.Example\r\n"
                          "Gama-gama.example\r\n";
  const QStringList names{"Alfa", "Beta", "Gama"};
  const QStringList hosts{"alfa.example", "Radio.Example", "gama.example"};
  // The match ignores case, and the host box then shows the spelling of the list, "Radio.Example",
  // not the one saved in Base.ini.
  QTest::newRow("saved host in other case")
      << list << QByteArray("RADIO.EXAMPLE") << names << hosts << 1
      << "Radio.Example"
      << "Beta";
  // Blanks and tabs around the saved host are dropped before it is compared.
  QTest::newRow("saved host with blanks")
      << list << QByteArray(" \tradio.example \t") << names << hosts << 1
      << "Radio.Example"
      << "Beta";
  // "Dup.Example" fits items 1 and 2 when case is ignored; the first one wins.
  QTest::newRow("two stations with the host")
      << QByteArray("A-x.example\r\nB-dup.example\r\nC-DUP.example\r\n")
      << QByteArray("Dup.Example") << QStringList{"A", "B", "C"}
      << QStringList{"x.example", "dup.example", "DUP.example"} << 1
      << "dup.example"
      << "B";
  // An unlisted host selects nothing in either box, but its text still appears in the host box as
  // saved. The name box stays blank.
  QTest::newRow("host absent") << list << QByteArray("other.example") << names
                               << hosts << -1 << "other.example"
                               << "";
  // "radio" begins "Radio.Example", but only a whole host counts as a match.
  QTest::newRow("beginning of a host only")
      << list << QByteArray("radio") << names << hosts << -1 << "radio"
      << "";
  // Ignoring case must cover the accented letters of the ANSI code page as well: \xC7\xC3 in the
  // saved host has to match \xE7\xE3 in the list.
  QTest::newRow("ANSI letters in other case")
      << QByteArray("Esta\xE7\xE3o-esta\xE7\xE3o.example\r\n")
      << QByteArray("ESTA\xC7\xC3O.EXAMPLE") << QStringList{"Estação"}
      << QStringList{"estação.example"} << 0 << "estação.example"
      << "Estação";
  // The byte \x80 tells Windows-1252 from Latin-1: it is the euro sign in the first and a control
  // character in the second.
  QTest::newRow("Windows-1252 file")
      << QByteArray("R\xE1"
                    "dio S\xE3o Jo\xE3o-10.1.1.1\r\n"
                    "R\xE1"
                    "dio \x80uro-10.1.1.2\r\n")
      << QByteArray("10.1.1.1") << QStringList{"Rádio São João", "Rádio €uro"}
      << QStringList{"10.1.1.1", "10.1.1.2"} << 0 << "10.1.1.1"
      << "Rádio São João";
  // A missing list is no error: both boxes stay empty, no message appears and the saved host is
  // still shown.
  QTest::newRow("no Radios.txt")
      << QByteArray() << QByteArray("10.1.1.1") << QStringList()
      << QStringList() << -1 << "10.1.1.1"
      << "";
  QTest::newRow("no Base.ini")
      << list << QByteArray() << names << hosts << -1 << ""
      << "";
}

void TestStations::showSelectsSavedStation() {
  QFETCH(QByteArray, radios);
  QFETCH(QByteArray, saved);
  QFETCH(QStringList, names);
  QFETCH(QStringList, hosts);
  QFETCH(int, index);
  QFETCH(QString, hostText);
  QFETCH(QString, nameText);
  TempDriveC drive;
  if (!radios.isNull())
    drive.write("Radios.txt", radios);
  if (!saved.isNull())
    drive.write("Base.ini", BaseIni(saved));
  // Made before the windows, so that a box shown while they start is recorded too.
  BoxAnswerer boxes;
  // The forms are made one by one here, not by StartProgramWindows(), so that the two spies are
  // connected before Show() and would catch a selection signal raised by it.
  Application->CreateForm(Frm_Conecte);
  Application->CreateForm(FrmAdiciona);
  QSignalSpy nameSelects(Frm_Conecte->CBRadios, &TComboBox::OnSelect);
  QSignalSpy hostSelects(Frm_Conecte->CBDNS, &TComboBox::OnSelect);
  Frm_Conecte->Show();

  QCOMPARE(boxes.boxes.size(), size_t(0));
  QVERIFY(Frm_Conecte->isVisible());
  QCOMPARE(Items(Frm_Conecte->CBRadios), names);
  QCOMPARE(Items(Frm_Conecte->CBDNS), hosts);
  // The boxes are two parallel lists: item i of one is the name for host i of the other, so both
  // must stand at the same index.
  QCOMPARE(Frm_Conecte->CBDNS->ItemIndex(), index);
  QCOMPARE(Frm_Conecte->CBRadios->ItemIndex(), index);
  QCOMPARE(Frm_Conecte->CBDNS->lineEdit()->text(), hostText);
  QCOMPARE(Frm_Conecte->CBRadios->lineEdit()->text(), nameText);
  // A selection made by the program must not raise OnSelect, which is left to choices of the user.
  QCOMPARE(nameSelects.count(), 0);
  QCOMPARE(hostSelects.count(), 0);
  // The windows end before the file is read, so a write made while closing would show as well.
  EndProgramWindows();
  if (!radios.isNull())
    QCOMPARE(drive.read("Radios.txt"), radios); // only read
}

void TestStations::stationFileHeldByAnotherProgram() {
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  drive.write("Base.ini", BaseIni("beta.example"));
  BoxAnswerer boxes;
  {
    // Held just while the windows start, which is when the list is read. The block lets the file
    // go again before its content is compared.
    HeldFile held(drive.path("Radios.txt"));
    QVERIFY(held.locked());
    StartProgramWindows();
  }
  QCOMPARE(boxes.boxes.size(), size_t(1));
  CheckErrorBox(boxes.boxes[0], "I/O error 32");
  // The failed read is reported but does not stop the program: the main window opens with both
  // lists empty, although Base.ini names a host.
  QVERIFY(Frm_Conecte->isVisible());
  QCOMPARE(Frm_Conecte->CBRadios->Items().Count(), 0);
  QCOMPARE(Frm_Conecte->CBDNS->Items().Count(), 0);
  QCOMPARE(Frm_Conecte->CBRadios->ItemIndex(), -1);
  QCOMPARE(Frm_Conecte->CBDNS->ItemIndex(), -1);
  QCOMPARE(Frm_Conecte->CBRadios->Text(), AnsiString());
  EndProgramWindows();
  // Starting with an empty list must not lead to that empty list being saved over the file on the
  // way out.
  QCOMPARE(drive.read("Radios.txt"), kThree);
}

void TestStations::pickStation_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("mouse in the list") << "mouse";
  QTest::newRow("keys in the list") << "list keys";
  QTest::newRow("arrow keys") << "arrows";
}

// Choosing the third station shows its host in the host box.
void TestStations::pickStation() {
  QFETCH(QString, how);
  TempDriveC drive;
  // With a fourth station the wanted one is not the last, so running on to the end of the list
  // would be noticed. No Base.ini is written, which leaves nothing selected at the start.
  drive.write("Radios.txt", kThree + "Delta-delta.example\r\n");
  StartProgramWindows();
  TFrm_Conecte *w = Frm_Conecte;
  w->activateWindow();
  // Keys go to the focus widget of the active window, so the window must be active before the name
  // box takes the focus.
  QVERIFY(QTest::qWaitForWindowActive(w));
  TComboBox *names = w->CBRadios;
  QCOMPARE(names->ItemIndex(), -1);
  names->setFocus();

  // From no selection, three presses go -1, 0, 1, 2. The list stays closed in this case.
  if (how == "arrows") {
    for (int i = 0; i < 3; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  } else {
    names->showPopup();
    QAbstractItemView *view = names->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    if (how == "mouse") {
      // A release soon after the list opens counts as the opening click.
      QTest::qWait(QApplication::doubleClickInterval() + 50);
      // Row 2 is the third station. It is scrolled into view first, because its rectangle is used
      // as the place to click.
      const QModelIndex item = view->model()->index(2, 0);
      view->scrollTo(item);
      // An item view takes mouse events on its viewport, and visualRect() is given in the
      // viewport's coordinates.
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                        view->visualRect(item).center());
    } else {
      // The row that is current when the list opens is not assumed, so the loop presses Down until
      // row 2 is reached. The bound of four ends it if the keys have no effect, and the next check
      // then fails.
      for (int i = 0; i < 4 && view->currentIndex().row() != 2; ++i)
        QTest::keyClick(view, Qt::Key_Down);
      QCOMPARE(view->currentIndex().row(), 2);
      QTest::keyClick(view, Qt::Key_Return);
    }
    // The list may close a little after the choice, so the results are read once it is gone.
    QTRY_VERIFY(!view->isVisible());
  }
  QCOMPARE(names->ItemIndex(), 2);
  QCOMPARE(names->Text(), AnsiString("Gama"));
  // The host box was not touched, so index 2 there comes from the choice in the name box.
  QCOMPARE(w->CBDNS->ItemIndex(), 2);
  QCOMPARE(w->CBDNS->Text(), AnsiString("gama.example"));
  EndProgramWindows();
}

// Each row is one way for the save to fail and the message expected for it. The message is
// compared twice, in the exception and in the error box.
void TestStations::failedSaveKeepsOldFile_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QString>("message");
  QTest::newRow("file size limit mid-write") << "limit"
                                             << "I/O error 112";
  QTest::newRow("read-only file") << "read-only"
                                  << "File access denied";
  QTest::newRow("held by another program") << "held"
                                           << "I/O error 32";
  QTest::newRow("no Brenix folder") << "no folder"
                                    << "Invalid filename";
}

// A save that fails raises EInOutError, and through a command the error box;
// the old file stays whole and no new file is left in the folder.
void TestStations::failedSaveKeepsOldFile() {
  QFETCH(QString, failure);
  QFETCH(QString, message);
  TempDriveC drive;
  QByteArray old;
  // Lines are 25 bytes for the numbers 0 to 9 and 27 for the rest, 1600 bytes in all. That is well
  // over the 512-byte limit used below, also after one station has been deleted.
  for (int i = 0; i < 60; ++i)
    old += QByteArray("Esta\xE7\xE3o ") + QByteArray::number(i) + "-host" +
           QByteArray::number(i) + ".example\r\n";
  drive.write("Radios.txt", old);
  BoxAnswerer boxes;
  StartProgramWindows();
  QCOMPARE(Frm_Conecte->CBRadios->Items().Count(), 60);
  Frm_Conecte->CBRadios->SetItemIndex(0);
  Frm_Conecte->CBDNS->SetItemIndex(0);

  // The faults are optional objects so that one can begin after the windows have loaded the list,
  // last over both saves and be ended by hand before the file is checked.
  std::optional<FileSizeLimit> limit;
  std::optional<HeldFile> held;
  std::optional<OrdinaryUser> user;
  if (failure == "limit") {
    limit.emplace(512); // the new file's first 512 bytes get written
    QVERIFY(limit->set());
  } else if (failure == "read-only") {
    // Read-only for the user who runs the program, an ordinary one: their
    // own file without a write bit, in a folder they may write.
    const QByteArray file = drive.path("Radios.txt").toLocal8Bit();
    // The user must be able to reach the folder and create files in it, so that the refusal comes
    // from the file's missing write bit and not from the folder. These calls need the rights the
    // process has before user.emplace().
    QCOMPARE(::chmod(drive.root().toLocal8Bit().constData(), 0755), 0);
    QCOMPARE(::chmod(drive.path("").toLocal8Bit().constData(), 0777), 0);
    QCOMPARE(
        ::chown(file.constData(), OrdinaryUser::Uid(), OrdinaryUser::Gid()), 0);
    QCOMPARE(::chmod(file.constData(), 0444), 0);
    user.emplace();
    QVERIFY(user->active());
  } else if (failure == "held") {
    held.emplace(drive.path("Radios.txt"));
    QVERIFY(held->locked());
  } else {
    // The folder goes away after the list was loaded from it, so the program still has 60 stations
    // to save.
    QVERIFY(QDir(drive.path("")).removeRecursively());
  }

  // Stays empty if nothing is thrown, which then fails the comparison, as no expected message is
  // empty.
  QString thrown;
  try {
    Frm_Conecte->SaveStationList();
  } catch (const EInOutError &e) {
    // The handler for EInOutError stands first; the one below turns any other standard exception
    // into a text that cannot match, so the failure shows what came instead.
    thrown = AnsiToUnicode(e.Message());
  } catch (const std::exception &e) {
    thrown = QString("not EInOutError: ") + e.what();
  }
  QCOMPARE(thrown, message);

  // The answer must be queued before the click, because click() does not return until the question
  // has been answered.
  boxes.queue(QMessageBox::Yes);
  Frm_Conecte->SpeedButton3->click();
  // All three faults end here, so reading the file back and clearing up work under normal
  // conditions. Resetting one that was not set does nothing.
  limit.reset();
  held.reset();
  user.reset();
  // The question and the error both come from the command. The direct call of SaveStationList()
  // above showed no box; it just threw.
  QCOMPARE(boxes.boxes.size(), size_t(2));
  QCOMPARE(boxes.boxes[0].kind, TBoxKind::Question);
  CheckErrorBox(boxes.boxes[1], message);

  if (failure == "no folder") {
    // The failed save must not make the folder again.
    QVERIFY(!QDir(drive.root()).exists("Brenix"));
  } else {
    QCOMPARE(drive.read("Radios.txt"), old);
    QCOMPARE(FilesIn(drive), QStringList{"Radios.txt"});
  }
  EndProgramWindows();
}

// --- station dialog ----------------------------------------------------------

void TestStations::dialogLayout_data() {
  QTest::addColumn<bool>("edit");
  // BAdicionar is missing from the edit row because it is hidden in that mode. BGravar is in both
  // rows, as it stays visible under BAdicionar when adding.
  QTest::addColumn<QStringList>("tabOrder");
  QTest::newRow("add") << false
                       << QStringList{"EdNome", "EdDNS", "BAdicionar",
                                      "BitBtn2", "BGravar"};
  QTest::newRow("edit") << true
                        << QStringList{"EdNome", "EdDNS", "BitBtn2", "BGravar"};
}

void TestStations::dialogLayout() {
  QFETCH(bool, edit);
  QFETCH(QStringList, tabOrder);
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  drive.write("Base.ini", BaseIni("beta.example"));
  StartProgramWindows();
  TSpeedButton *command =
      edit ? Frm_Conecte->SpeedButton2 : Frm_Conecte->SpeedButton1;
  // click() returns after the modal dialog has closed, so all checks of the dialog have to be made
  // inside the second function.
  InDialog([&] { command->click(); },
           [&](TFrmAdiciona *d) {
             QCOMPARE(d->windowModality(), Qt::ApplicationModal);
             QCOMPARE(d->Mode, AnsiString(edit ? "Alterar" : "Inserir"));
             QCOMPARE(d->windowTitle(), QString("Adicionar Emissoras"));
             QCOMPARE(d->size(), QSize(265, 141));
             QCOMPARE(d->Label1->pos(), QPoint(16, 11));
             QCOMPARE(d->Label2->pos(), QPoint(16, 57));
             QCOMPARE(d->EdNome->geometry(), QRect(16, 27, 233, 21));
             QCOMPARE(d->EdDNS->geometry(), QRect(16, 73, 233, 21));
             QCOMPARE(d->BGravar->geometry(), QRect(53, 103, 75, 30));
             // The same rectangle as BGravar: the two buttons lie on top of each other, and the
             // mode decides which of them is seen.
             QCOMPARE(d->BAdicionar->geometry(), QRect(53, 103, 75, 30));
             QCOMPARE(d->BitBtn2->geometry(), QRect(141, 102, 75, 30));
             QCOMPARE(d->BitBtn2->text(), QString("Fechar"));

             // The button seen in the common place.
             QCOMPARE(d->BAdicionar->isVisible(), !edit);
             // Visible in both modes, so isVisible() cannot tell which button the user sees.
             // childAt() below can, as it returns the topmost child at that point.
             QVERIFY(d->BGravar->isVisible());
             QWidget *seen = d->childAt(d->BGravar->geometry().center());
             QCOMPARE(seen ? seen->objectName() : QString(),
                      QString(edit ? "BGravar" : "BAdicionar"));
             QCOMPARE(qobject_cast<TBitBtn *>(seen)->text(),
                      QString(edit ? "Gravar" : "Adicionar"));

             d->activateWindow();
             QVERIFY(QTest::qWaitForWindowActive(d));
             // The name has the focus from the start.
             QTRY_COMPARE(QApplication::focusWidget(), d->EdNome);
             QStringList order{QApplication::focusWidget()->objectName()};
             // Runs one Tab more than there are stops after the first, so the focus must come back
             // to the name. In edit mode four stops give five recorded names, the last being
             // EdNome again.
             for (int i = 1; i <= tabOrder.size(); ++i) {
               QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
               order << QApplication::focusWidget()->objectName();
             }
             QCOMPARE(order, tabOrder + QStringList{"EdNome"});
           });
}

void TestStations::addStation_data() {
  QTest::addColumn<QByteArray>("before"); // null: no Radios.txt
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("host");
  // An empty line stands for a refusal, where the message appears and the file must stay as it
  // was.
  QTest::addColumn<QByteArray>("line"); // empty: refused as listed

  const QString host45(45, 'h');
  QTest::newRow("new host")
      << kThree << "Delta"
      << "delta.example" << QByteArray("Delta-delta.example\r\n");
  QTest::newRow("first station")
      << QByteArray() << "Delta"
      << "delta.example" << QByteArray("Delta-delta.example\r\n");
  // The check for a listed host ignores case, so "BETA.Example" counts as "beta.example" even
  // under a new name.
  QTest::newRow("listed host in other case") << kThree << "Outra"
                                             << "BETA.Example" << QByteArray();
  // A typed host is compared and saved with its blanks, so " beta.example" is a new host here.
  // This differs from the saved host in Base.ini, whose blanks are dropped.
  QTest::newRow("listed host with a leading blank")
      << kThree << "Delta"
      << " beta.example" << QByteArray("Delta- beta.example\r\n");
  // Names may repeat; the host alone decides whether a station is already listed.
  QTest::newRow("listed name, new host")
      << kThree << "Alfa"
      << "alfa2.example" << QByteArray("Alfa-alfa2.example\r\n");
  // An empty name is accepted, and its line then begins with the hyphen.
  QTest::newRow("empty name")
      << kThree << ""
      << "delta.example" << QByteArray("-delta.example\r\n");
  // The longest host accepted; refusedTexts() has the same case with 46 characters.
  QTest::newRow("45-character host")
      << kThree << "Longa" << host45 << "Longa-" + host45.toLatin1() + "\r\n";
  QTest::newRow("ANSI letters") << kThree << "Rádio Nova €"
                                << "nova.example"
                                << QByteArray("R\xE1"
                                              "dio Nova \x80-nova.example\r\n");
}

void TestStations::addStation() {
  QFETCH(QByteArray, before);
  QFETCH(QString, name);
  QFETCH(QString, host);
  QFETCH(QByteArray, line);
  TempDriveC drive;
  if (!before.isNull()) {
    drive.write("Radios.txt", before);
    Age(drive.path("Radios.txt"));
  }
  // Taken after the backdating and before the program starts, so any write from then on would
  // show.
  const Stamp oldStamp = StampOf(drive.path("Radios.txt"));
  BoxAnswerer boxes;
  StartProgramWindows();
  const QStringList names = Items(Frm_Conecte->CBRadios);
  const QStringList hosts = Items(Frm_Conecte->CBDNS);

  // Recorded inside the dialog function, because InDialog() closes a dialog that was left open and
  // a check made afterwards would pass in any case.
  bool closed = false;
  InDialog([] { Frm_Conecte->SpeedButton1->click(); },
           [&](TFrmAdiciona *d) {
             QCOMPARE(d->EdNome->text(), QString());
             QCOMPARE(d->EdDNS->text(), QString());
             Type(d->EdNome, name);
             Type(d->EdDNS, host);
             d->BAdicionar->click();
             closed = !d->isVisible();
           });
  QVERIFY(closed);
  // A listed host gives the message, yet the dialog has closed all the same, unlike for the texts
  // in refusedTexts().
  if (line.isEmpty()) {
    QCOMPARE(boxes.boxes.size(), size_t(1));
    CheckProgramBox(boxes.boxes[0], kListed);
    QCOMPARE(Items(Frm_Conecte->CBRadios), names);
    QCOMPARE(Items(Frm_Conecte->CBDNS), hosts);
    QCOMPARE(drive.read("Radios.txt"), before);
    // Equal bytes would not rule out a rewrite with the same content; the stamp does.
    QVERIFY(StampOf(drive.path("Radios.txt")) == oldStamp);
  } else {
    QCOMPARE(boxes.boxes.size(), size_t(0));
    // The new station goes to the end of both boxes and of the file, without sorting.
    QCOMPARE(Items(Frm_Conecte->CBRadios), names + QStringList{name});
    QCOMPARE(Items(Frm_Conecte->CBDNS), hosts + QStringList{host});
    QCOMPARE(drive.read("Radios.txt"), before + line);
    QCOMPARE(FilesIn(drive), QStringList{"Radios.txt"});
  }
  EndProgramWindows();
}

void TestStations::refusedTexts_data() {
  QTest::addColumn<bool>("edit");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("host");
  const QString host46(46, 'h');
  // "Alfa-FM-delta.example" would read back as the name "Alfa" with the host "FM-delta.example",
  // since the first hyphen ends the name. A hyphen in the host does no such harm.
  QTest::newRow("add: name with -") << false << "Alfa-FM"
                                    << "delta.example";
  QTest::newRow("add: 46-character host") << false << "Delta" << host46;
  // The blank counts towards the length: 1 + 45 = 46, one more than allowed.
  QTest::newRow("add: blank and 45 characters") << false << "Delta"
                                                << " " + QString(45, 'h');
  QTest::newRow("edit: name with -") << true << "Beta-FM"
                                     << "beta.example";
  QTest::newRow("edit: 46-character host") << true << "Beta" << host46;
}

// What Radios.txt could not give back is refused with a message; the dialog
// stays open with the texts as typed, and nothing changes.
void TestStations::refusedTexts() {
  QFETCH(bool, edit);
  QFETCH(QString, name);
  QFETCH(QString, host);
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  drive.write("Base.ini", BaseIni("beta.example"));
  Age(drive.path("Radios.txt"));
  const Stamp oldStamp = StampOf(drive.path("Radios.txt"));
  BoxAnswerer boxes;
  StartProgramWindows();
  TSpeedButton *command =
      edit ? Frm_Conecte->SpeedButton2 : Frm_Conecte->SpeedButton1;
  InDialog([&] { command->click(); },
           [&](TFrmAdiciona *d) {
             Type(d->EdNome, name);
             Type(d->EdDNS, host);
             (edit ? d->BGravar : d->BAdicionar)->click();
             // A refused text leaves the dialog open for correction; both texts must still be
             // there, including the field that was in order.
             QVERIFY(d->isVisible());
             QCOMPARE(d->EdNome->text(), name);
             QCOMPARE(d->EdDNS->text(), host);
             // BitBtn2 closes the dialog without saving, which the unchanged list, bytes and stamp
             // confirm below.
             d->BitBtn2->click();
             QVERIFY(!d->isVisible());
           });
  QCOMPARE(boxes.boxes.size(), size_t(1));
  QCOMPARE(boxes.boxes[0].kind, TBoxKind::Message);
  QCOMPARE(boxes.boxes[0].caption, Application->Title());
  // The wording is left open here. It has to be some message, and not the one for a station that
  // is already listed.
  QVERIFY(!boxes.boxes[0].text.empty());
  QVERIFY(boxes.boxes[0].text != kListed);
  QCOMPARE(Items(Frm_Conecte->CBRadios), QStringList({"Alfa", "Beta", "Gama"}));
  QCOMPARE(Items(Frm_Conecte->CBDNS),
           QStringList({"alfa.example", "beta.example", "gama.example"}));
  QCOMPARE(drive.read("Radios.txt"), kThree);
  QVERIFY(StampOf(drive.path("Radios.txt")) == oldStamp);
  EndProgramWindows();
}

// A pasted text is cut to 4095 characters, and a name that long is saved.
void TestStations::editsHoldAtMost4095() {
  TempDriveC drive;
  BoxAnswerer boxes;
  StartProgramWindows();
  InDialog([] { Frm_Conecte->SpeedButton1->click(); },
           [&](TFrmAdiciona *d) {
             // insert() puts text in as a paste does, and QLineEdit cuts what exceeds its maximum
             // length: 5000 characters become 4095.
             d->EdNome->insert(QString(5000, 'n'));
             d->EdDNS->insert(QString(5000, 'h'));
             QCOMPARE(d->EdNome->text().size(), 4095);
             QCOMPARE(d->EdDNS->text().size(), 4095);
             // The host is replaced because 4095 characters are far over its own limit of 45; the
             // long name stays and is the one under test.
             d->EdDNS->setText("long.example");
             d->BAdicionar->click();
           });
  QCOMPARE(boxes.boxes.size(), size_t(0));
  QCOMPARE(drive.read("Radios.txt"),
           QByteArray(4095, 'n') + "-long.example\r\n");
  EndProgramWindows();
}

void TestStations::typedAtOnce_data() {
  QTest::addColumn<bool>("edit");
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<QByteArray>("host");
  // When adding, BAdicionar follows the host directly, so one Tab is enough. When editing, BitBtn2
  // comes between the host and BGravar, so it takes two.
  QTest::addColumn<int>("tabs"); // from the host to the button
  QTest::addColumn<QByteArray>("after");
  QTest::newRow("add: +, name, Tab, host, Tab, Space")
      << false << QByteArray("Radio Nova") << QByteArray("nova.example") << 1
      << kThree + "Radio Nova-nova.example\r\n";
  QTest::newRow("edit: name, Tab, host, Tab, Tab, Space")
      << true << QByteArray("Beta FM") << QByteArray("fm.example") << 2
      << QByteArray("Alfa-alfa.example\r\n"
                    "Beta FM-fm.example\r\n"
                    "Gama-gama.example\r\n");
}

// The dialog opened by its button takes what is typed at once: the focus
// starts on the name, and an edit's text is replaced as after a Tab.
void TestStations::typedAtOnce() {
  QFETCH(bool, edit);
  QFETCH(QByteArray, name);
  QFETCH(QByteArray, host);
  QFETCH(int, tabs);
  QFETCH(QByteArray, after);
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  drive.write("Base.ini", BaseIni("beta.example"));
  BoxAnswerer boxes;
  StartProgramWindows();
  TSpeedButton *command =
      edit ? Frm_Conecte->SpeedButton2 : Frm_Conecte->SpeedButton1;
  // The whole way goes through the X server, the opening click as well as the keys, so the focus
  // and selection the dialog sets up for itself are what is tested.
  ClickIntoDialog(command, [&](TFrmAdiciona *d) {
    QVERIFY(QTest::qWaitForWindowActive(d));
    // When editing, the field starts with "Beta". The file must end up with "Beta FM" and not
    // "BetaBeta FM", so the old text has to be selected when the dialog opens.
    QVERIFY(TypeText(name));
    QVERIFY(PressKey("Tab"));
    QVERIFY(TypeText(host));
    for (int i = 0; i < tabs; ++i)
      QVERIFY(PressKey("Tab"));
    QVERIFY(PressKey("space"));
    // The keys are handled some time after they were sent, so closing is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 10000);
  });
  QCOMPARE(boxes.boxes.size(), size_t(0));
  QCOMPARE(drive.read("Radios.txt"), after);
  EndProgramWindows();
}

void TestStations::pasteIntoEdits_data() {
  QTest::addColumn<bool>("intoHost");    // else into the name
  QTest::addColumn<QByteArray>("typed"); // typed first, then Left keys
  QTest::addColumn<int>("lefts");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("kept");    // what the edit holds afterwards
  // Null means that saving is refused. Otherwise it is the line that must be added after the three
  // stations.
  QTest::addColumn<QByteArray>("line"); // null: refused
  const QString lf = "\n", cr = "\r";
  // The rows show two rules. A paste is cut at its first CR or LF, so "x", CR, LF, "X-evil" leaves
  // "x" and cannot bring in a second station. Other control characters stay in the edit as pasted,
  // and the refusal comes when the user saves.
  struct Row {
    const char *tag;
    bool intoHost;
    QString clipboard, kept;
    QByteArray line;
    // This and the next member have defaults, so that just the rows which paste between typed
    // letters name them. With "ab" typed and one Left the caret is after "a"; pasting "x", LF, "y"
    // puts in "x" and gives "axb".
    QByteArray typed = {};
    int lefts = 0;
  } rows[] = {
      {"name, LF at the end", false, "Nova" + lf, "Nova",
       "Nova-nova.example\r\n"},
      {"name, CR LF and an invented station", false, "x" + cr + lf + "X-evil",
       "x", "x-nova.example\r\n"},
      {"name, lone CR", false, "Nova" + cr + "FM", "Nova",
       "Nova-nova.example\r\n"},
      {"name beginning with CR", false, cr + "Nova", "", "-nova.example\r\n"},
      {"host, LF at the end", true, "h1" + lf, "h1", "Nova-h1\r\n"},
      {"host, CR LF and an invented station", true, "h1" + cr + lf + "X-evil",
       "h1", "Nova-h1\r\n"},
      {"host, lone CR", true, "h1" + cr + "h2", "h1", "Nova-h1\r\n"},
      {"host, between typed letters", true, "x" + lf + "y", "axb",
       "Nova-axb\r\n", "ab", 1},
      {"host, ending as the text after the caret", true, "x" + lf + "x", "axx",
       "Nova-axx\r\n", "ax", 1},
      {"name with Ctrl-Z first",
       false,
       QChar(26) + QString("Nova"),
       QChar(26) + QString("Nova"),
       {}},
      {"name with NUL",
       false,
       "No" + QString(QChar(0)) + "va",
       "No" + QString(QChar(0)) + "va",
       {}},
      {"name with Tab", false, "No\tva", "No\tva", {}},
      {"host with Ctrl-Z",
       true,
       "h" + QString(QChar(26)) + "1",
       "h" + QString(QChar(26)) + "1",
       {}},
      {"host with NUL",
       true,
       "h" + QString(QChar(0)) + "1",
       "h" + QString(QChar(0)) + "1",
       {}},
      {"host with Tab", true, "h\t1", "h\t1", {}},
  };
  for (const Row &r : rows)
    QTest::newRow(r.tag) << r.intoHost << r.typed << r.lefts << r.clipboard
                         << r.kept << r.line;
}

// Text comes into the dialog through the clipboard and Ctrl+V, as from
// another program; Radios.txt never gets a line break or a control
// character from it.
void TestStations::pasteIntoEdits() {
  QFETCH(bool, intoHost);
  QFETCH(QByteArray, typed);
  QFETCH(int, lefts);
  QFETCH(QString, clipboard);
  QFETCH(QString, kept);
  QFETCH(QByteArray, line);
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  Age(drive.path("Radios.txt"));
  const Stamp oldStamp = StampOf(drive.path("Radios.txt"));
  BoxAnswerer boxes;
  StartProgramWindows();
  ClickIntoDialog(Frm_Conecte->SpeedButton1, [&](TFrmAdiciona *d) {
    QVERIFY(QTest::qWaitForWindowActive(d));
    // Puts the caret in place and pastes into whichever edit has the focus. A failed check in here
    // leaves this function only, and the comparison with `kept` below then finds the wrong text.
    auto paste = [&] {
      if (!typed.isEmpty())
        QVERIFY(TypeText(typed));
      for (int i = 0; i < lefts; ++i)
        QVERIFY(PressKey("Left"));
      QGuiApplication::clipboard()->setText(clipboard);
      // Read back before the key is sent, so that Ctrl+V cannot meet the earlier content.
      QTRY_COMPARE(QGuiApplication::clipboard()->text(), clipboard);
      QVERIFY(PressKey("v", kControl));
    };
    // The focus starts on the name and moves on with Tab, so the order of typing and pasting
    // depends on which field is the target. The other field gets an ordinary text.
    if (intoHost)
      QVERIFY(TypeText("Nova"));
    else
      paste();
    QVERIFY(PressKey("Tab"));
    if (intoHost)
      paste();
    else
      QVERIFY(TypeText("nova.example"));
    TEdit *pasted = intoHost ? d->EdDNS : d->EdNome;
    // Waits until the keys and the paste have arrived. The next Tab and Space then press the
    // button with the text complete.
    QTRY_COMPARE(pasted->text(), kept);
    QVERIFY(PressKey("Tab"));
    QVERIFY(PressKey("space"));
    // After the refusal the focus is still on BAdicionar, so one Tab reaches BitBtn2 and Space
    // closes the dialog.
    if (line.isNull()) {
      QTRY_COMPARE(boxes.boxes.size(), size_t(1));
      QVERIFY(d->isVisible());
      QCOMPARE(pasted->text(), kept);
      QCOMPARE(d->EdNome->text(), intoHost ? QString("Nova") : kept);
      QVERIFY(PressKey("Tab"));
      QVERIFY(PressKey("space")); // Fechar
    }
    QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 10000);
  });
  // Checked after the dialog has closed, so the count also shows that closing brought no further
  // message.
  if (line.isNull()) {
    QCOMPARE(boxes.boxes.size(), size_t(1));
    CheckProgramBox(boxes.boxes[0], kControlCharacter);
    QCOMPARE(Items(Frm_Conecte->CBRadios),
             QStringList({"Alfa", "Beta", "Gama"}));
    QCOMPARE(drive.read("Radios.txt"), kThree);
    QVERIFY(StampOf(drive.path("Radios.txt")) == oldStamp);
  } else {
    QCOMPARE(boxes.boxes.size(), size_t(0));
    QCOMPARE(drive.read("Radios.txt"), kThree + line);
  }
  EndProgramWindows();
}

void TestStations::editStation_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("host");
  // Without its line break, which the comparison at the end of editStation() adds.
  QTest::addColumn<QByteArray>("line"); // the second line afterwards
  QTest::newRow("new name and host")
      << "Beta FM"
      << "beta-fm.example" << QByteArray("Beta FM-beta-fm.example");
  // An edit may take a host that another station has, which adding refuses. It is saved in the
  // spelling that was typed.
  QTest::newRow("host another station has")
      << "Beta"
      << "GAMA.example" << QByteArray("Beta-GAMA.example");
  QTest::newRow("ANSI letters") << "Rádio Beta"
                                << "beta.example"
                                << QByteArray("R\xE1"
                                              "dio Beta-beta.example");
}

void TestStations::editStation() {
  QFETCH(QString, name);
  QFETCH(QString, host);
  QFETCH(QByteArray, line);
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  // The saved host selects the station to edit. Its case differs from the list, and the dialog
  // must show the list's "beta.example".
  drive.write("Base.ini", BaseIni("BETA.example"));
  BoxAnswerer boxes;
  StartProgramWindows();
  QCOMPARE(Frm_Conecte->CBRadios->ItemIndex(), 1);

  bool closed = false;
  InDialog([] { Frm_Conecte->SpeedButton2->click(); },
           [&](TFrmAdiciona *d) {
             QCOMPARE(d->Mode, AnsiString("Alterar"));
             QCOMPARE(d->EdNome->text(), QString("Beta"));
             QCOMPARE(d->EdDNS->text(), QString("beta.example"));
             Type(d->EdNome, name);
             Type(d->EdDNS, host);
             d->BGravar->click();
             // Read before InDialog() gets the chance to close the dialog itself.
             closed = !d->isVisible();
           });
  QVERIFY(closed);
  QCOMPARE(boxes.boxes.size(), size_t(0));
  QCOMPARE(Items(Frm_Conecte->CBRadios), QStringList({"Alfa", name, "Gama"}));
  QCOMPARE(Items(Frm_Conecte->CBDNS),
           QStringList({"alfa.example", host, "gama.example"}));
  // The changed line stays second; the stations around it keep their place and bytes.
  QCOMPARE(drive.read("Radios.txt"),
           "Alfa-alfa.example\r\n" + line + "\r\nGama-gama.example\r\n");
  EndProgramWindows();
}

void TestStations::editWithoutSelection() {
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  // An unlisted host leaves both boxes at index -1 while the host box still shows its text, so
  // there is something to edit but no item to change.
  drive.write("Base.ini", BaseIni("other.example"));
  Age(drive.path("Radios.txt"));
  const Stamp oldStamp = StampOf(drive.path("Radios.txt"));
  BoxAnswerer boxes;
  StartProgramWindows();
  QCOMPARE(Frm_Conecte->CBRadios->ItemIndex(), -1);
  InDialog([] { Frm_Conecte->SpeedButton2->click(); },
           [&](TFrmAdiciona *d) {
             QCOMPARE(d->EdNome->text(), QString());
             // The dialog is filled from the texts in the boxes, not from a selected item.
             QCOMPARE(d->EdDNS->text(), QString("other.example"));
             Type(d->EdNome, "Nova");
             d->BGravar->click();
             // The error stops the command before the dialog closes and before the list is saved,
             // so the user can still leave with BitBtn2.
             QVERIFY(d->isVisible());
             QCOMPARE(boxes.boxes.size(), size_t(1));
             CheckErrorBox(boxes.boxes[0], "List index out of bounds (-1)");
             d->BitBtn2->click();
             QVERIFY(!d->isVisible());
           });
  QCOMPARE(boxes.boxes.size(), size_t(1));
  QCOMPARE(Items(Frm_Conecte->CBRadios), QStringList({"Alfa", "Beta", "Gama"}));
  QCOMPARE(Frm_Conecte->CBDNS->Items().Count(), 3);
  QCOMPARE(drive.read("Radios.txt"), kThree);
  QVERIFY(StampOf(drive.path("Radios.txt")) == oldStamp);
  EndProgramWindows();
}

// Only "Alterar" spelled so edits; a dialog with "alterar" adds.
void TestStations::lowerCaseModeAdds() {
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  drive.write("Base.ini", BaseIni("beta.example"));
  BoxAnswerer boxes;
  StartProgramWindows();
  // Makes a new dialog and points FrmAdiciona to it, the step the command buttons otherwise cover.
  // Mode has to be set between this and ShowModal().
  Application->CreateForm(FrmAdiciona);
  FrmAdiciona->Mode = "alterar";
  InDialog([] { FrmAdiciona->ShowModal(); },
           [&](TFrmAdiciona *d) {
             // BAdicionar is the button hidden for editing, so seeing it shows that the mode was
             // compared with its case.
             QVERIFY(d->BAdicionar->isVisible());
             Type(d->EdNome, "Delta");
             Type(d->EdDNS, "delta.example");
             d->BAdicionar->click();
             QVERIFY(!d->isVisible());
           });
  QCOMPARE(boxes.boxes.size(), size_t(0));
  QCOMPARE(Items(Frm_Conecte->CBRadios),
           QStringList({"Alfa", "Beta", "Gama", "Delta"}));
  QCOMPARE(drive.read("Radios.txt"), kThree + "Delta-delta.example\r\n");
  EndProgramWindows();
}

void TestStations::deleteStation_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<int>("nameIndex");
  QTest::addColumn<int>("hostIndex");
  QTest::addColumn<bool>("yes");
  // Null and empty differ: null means that the file must not be touched, empty that it must be
  // written with no content.
  QTest::addColumn<QByteArray>("after"); // null: not rewritten
  QTest::addColumn<QStringList>("hosts");

  QTest::newRow("No") << kThree << 1 << 1 << false << QByteArray()
                      << QStringList{"alfa.example", "beta.example",
                                     "gama.example"};
  QTest::newRow("Yes") << kThree << 1 << 1 << true
                       << QByteArray("Alfa-alfa.example\r\n"
                                     "Gama-gama.example\r\n")
                       << QStringList{"alfa.example", "gama.example"};
  // Bytes the code page barely uses must come back as they were.
  const QByteArray odd = kThree + "Odd \x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xFF"
                                  "-odd.example\r\n";
  // Yes with nothing selected removes no station, but the file is still written anew. That makes
  // it a round trip for the odd bytes, which must come back unchanged.
  QTest::newRow("Yes, none selected")
      << odd << -1 << -1 << true << odd
      << QStringList{"alfa.example", "beta.example", "gama.example",
                     "odd.example"};
  // Deleting the last station leaves an empty file, not a missing one.
  QTest::newRow("the only station")
      << QByteArray("Alfa-alfa.example\r\n") << 0 << 0 << true << QByteArray("")
      << QStringList();
  // The name box decides. With name 0 and host 2 selected, item 0 goes from both lists, so Alfa
  // disappears with its own host and Gama stays.
  QTest::newRow("host box with a selection of its own")
      << kThree << 0 << 2 << true
      << QByteArray("Beta-beta.example\r\n"
                    "Gama-gama.example\r\n")
      << QStringList{"beta.example", "gama.example"};
}

void TestStations::deleteStation() {
  QFETCH(QByteArray, before);
  QFETCH(int, nameIndex);
  QFETCH(int, hostIndex);
  QFETCH(bool, yes);
  QFETCH(QByteArray, after);
  QFETCH(QStringList, hosts);
  TempDriveC drive;
  drive.write("Radios.txt", before);
  Age(drive.path("Radios.txt"));
  const Stamp oldStamp = StampOf(drive.path("Radios.txt"));
  BoxAnswerer boxes;
  bool yesIsDefault = false;
  // The buttons can be examined only while the box is open, so the result is kept in a flag and
  // checked after the command. It needs Yes as the default and No to be present.
  boxes.whileOpen = [&](QMessageBox *box) {
    yesIsDefault = box->defaultButton() &&
                   box->defaultButton() == box->button(QMessageBox::Yes) &&
                   box->button(QMessageBox::No);
  };
  StartProgramWindows();
  const QStringList names = Items(Frm_Conecte->CBRadios);
  // Set after the start, because loading the list makes its own selection. The two indexes are set
  // separately so that they can differ.
  Frm_Conecte->CBRadios->SetItemIndex(nameIndex);
  Frm_Conecte->CBDNS->SetItemIndex(hostIndex);

  boxes.queue(yes ? QMessageBox::Yes : QMessageBox::No);
  Frm_Conecte->SpeedButton3->click();

  QCOMPARE(boxes.boxes.size(), size_t(1));
  const BoxRecord &box = boxes.boxes[0];
  QCOMPARE(box.kind, TBoxKind::Question);
  QCOMPARE(box.caption, AnsiString("Confirma\xE7\xE3o"));
  QCOMPARE(box.text, AnsiString("Deseja realmente excluir?"));
  QCOMPARE(box.icon, QMessageBox::Question);
  QCOMPARE(box.buttons.size(), 2);
  QVERIFY(yesIsDefault);

  QStringList namesAfter = names;
  // With index -1 there is nothing to take out, and the names must stay as they were even after
  // Yes.
  if (yes && nameIndex >= 0)
    namesAfter.removeAt(nameIndex);
  QCOMPARE(Items(Frm_Conecte->CBRadios), namesAfter);
  QCOMPARE(Items(Frm_Conecte->CBDNS), hosts);
  if (after.isNull()) {
    QCOMPARE(drive.read("Radios.txt"), before);
    QVERIFY(StampOf(drive.path("Radios.txt")) == oldStamp);
  } else {
    // Tells an empty file from a missing one, which the content alone might not.
    QVERIFY(drive.exists("Radios.txt"));
    QCOMPARE(drive.read("Radios.txt"), after);
    // When nothing was selected the bytes are the same as before, so the stamp is the sole sign
    // that the file was written.
    QVERIFY(!(StampOf(drive.path("Radios.txt")) == oldStamp));
    QCOMPARE(FilesIn(drive), QStringList{"Radios.txt"});
  }
  EndProgramWindows();
}

// Every command makes a dialog of its own; none keeps what the last showed.
void TestStations::eachCommandMakesItsDialog() {
  TempDriveC drive;
  drive.write("Radios.txt", kThree);
  drive.write("Base.ini", BaseIni("beta.example"));
  StartProgramWindows();
  // The main window and one station dialog, both made at the start.
  QCOMPARE(Application->Forms().size(), size_t(2));

  InDialog([] { Frm_Conecte->SpeedButton2->click(); },
           [&](TFrmAdiciona *d) {
             QCOMPARE(d->EdNome->text(), QString("Beta"));
             QVERIFY(!d->BAdicionar->isVisible());
             d->BitBtn2->click();
             QVERIFY(!d->isVisible());
           });
  InDialog([] { Frm_Conecte->SpeedButton1->click(); },
           [&](TFrmAdiciona *d) {
             QCOMPARE(d->Mode, AnsiString("Inserir"));
             // The edit just before showed "Beta"; an add must start blank, with its own button on
             // top again.
             QCOMPARE(d->EdNome->text(), QString());
             QCOMPARE(d->EdDNS->text(), QString());
             QVERIFY(d->BAdicionar->isVisible());
             QCOMPARE(d->childAt(d->BAdicionar->geometry().center()),
                      static_cast<QWidget *>(d->BAdicionar));
             d->BitBtn2->click();
           });
  InDialog([] { Frm_Conecte->SpeedButton2->click(); },
           [&](TFrmAdiciona *d) { d->BitBtn2->click(); });

  const std::vector<TForm *> &forms = Application->Forms();
  // The two forms from the start and one dialog for each of the three commands. Closed dialogs are
  // hidden and stay in the list, so it grows with every command.
  QCOMPARE(forms.size(), size_t(5));
  QCOMPARE(forms.front(), static_cast<TForm *>(Frm_Conecte));
  // The global points to the newest dialog, which is the last in the list.
  QCOMPARE(forms.back(), static_cast<TForm *>(FrmAdiciona));
  for (size_t i = 1; i < forms.size(); ++i) {
    QVERIFY(qobject_cast<TFrmAdiciona *>(forms[i]));
    QVERIFY(!forms[i]->isVisible());
  }
  EndProgramWindows();
}

QTEST_MAIN(TestStations)
#include "test_stations.moc"
