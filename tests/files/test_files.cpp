// The installation's files kept whole: no station lost after a failed or
// partial read, no wait on a file that is not a plain one, and saves that
// succeed and fail as the user's rights on the file say.
#include "FileFaults.h"
#include "GuiSupport.h"
#include "Installation.h"
#include "TestSupport.h"
#include "U_Adiciona.h"
#include "U_Orvalex.h"
#include "rtl/CodePage.h"
#include "rtl/Files.h"
#include "vcl/Classes.h"
#include "vcl/Forms.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The program's message after a failed load, in the ANSI code page.
const AnsiString kListNotRead =
    "A lista de emissoras n\xE3o p\xF4"
    "de ser lida de C:\\Brenix\\Radios.txt.\r"
    "Para n\xE3o perder emissoras, nenhuma altera\xE7\xE3o ser\xE1 gravada "
    "at\xE9 que a lista seja lida: feche o programa e abra-o de novo.";

const QByteArray kTwo = "Alfa-alfa.example\r\nBeta-beta.example\r\n";

QByteArray BaseIni(const QByteArray &host) {
  return host + ":\\Brenix\\Brenixdb\\Brenixdb.gdb\r\n";
}

// Bytes of a literal that holds NULs, all of them but the terminating one.
template <size_t N> QByteArray Raw(const char (&s)[N]) {
  return QByteArray(s, N - 1);
}

QByteArray Local(const QString &path) { return path.toLocal8Bit(); }

QStringList FilesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot,
                                QDir::Name);
}

QStringList Items(TComboBox *box) {
  QStringList out;
  for (int i = 0; i < box->Items().Count(); ++i)
    out << AnsiToUnicode(box->Items().Get(i));
  return out;
}

struct stat StatOf(const QString &path) {
  struct stat st {};
  if (::lstat(Local(path).constData(), &st) != 0)
    st.st_mode = 0;
  return st;
}

// Lets the ordinary user reach the drive's Brenix folder; `folderMode` says
// whether they may also write in it.
void OpenDrive(const TempDriveC &drive, mode_t folderMode) {
  QCOMPARE(::chmod(Local(drive.root()).constData(), 0755), 0);
  QCOMPARE(::chmod(Local(drive.path("")).constData(), folderMode), 0);
}

// Closes the station dialog if a command opens it, so that a command that
// should have been refused cannot hang the test; counts the dialogs seen.
class DialogCatcher {
public:
  DialogCatcher() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto *d =
              qobject_cast<TFrmAdiciona *>(QApplication::activeModalWidget())) {
        ++seen;
        d->close();
      }
    });
    timer_.start();
  }
  int seen = 0;

private:
  QTimer timer_;
};

// Types into an edit as a user would, after selecting what it holds.
void TypeInto(QLineEdit *edit, const QString &text) {
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

// A FIFO's writer that comes only after `afterMs`: should a reader wait in
// open() for one, it is let go with `bytes`, and the test sees what it read
// instead of hanging.
class LateWriter {
public:
  LateWriter(const QString &fifo, const QByteArray &bytes, int afterMs)
      : thread_([this, path = Local(fifo), bytes, afterMs] {
          // A reader that gave up leaves EPIPE here, not a signal.
          sigset_t pipe;
          sigemptyset(&pipe);
          sigaddset(&pipe, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
          QElapsedTimer t;
          t.start();
          while (!stop_) {
            if (t.elapsed() >= afterMs) {
              int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) { // a reader is there
                (void)!::write(fd, bytes.constData(), bytes.size());
                ::close(fd);
                return;
              }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~LateWriter() {
    stop_ = true;
    thread_.join();
  }

private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// What the table of odd files makes of a file.
enum class Odd { Fifo, Folder, Device, Unreadable };

// Makes `name` an odd file owned by the ordinary user (so that only its
// kind, not its rights, stands in the way), except for the unreadable one.
bool MakeOdd(const TempDriveC &drive, const QString &name, Odd odd) {
  const QByteArray path = Local(drive.path(name));
  int made = -1;
  switch (odd) {
  case Odd::Fifo:
    made = ::mkfifo(path.constData(), 0600);
    break;
  case Odd::Folder:
    made = ::mkdir(path.constData(), 0700);
    break;
  case Odd::Device: // the null device: it reads as empty, never as an error
    made = ::mknod(path.constData(), S_IFCHR | 0600, ::makedev(1, 3));
    if (made != 0)
      made = ::symlink("/dev/null", path.constData());
    break;
  case Odd::Unreadable:
    drive.write(name, "Unreadable-unreadable.example\r\n");
    return ::chmod(path.constData(), 0200) == 0; // root's, write-only
  }
  return made == 0 && ::lchown(path.constData(), OrdinaryUser::Uid(),
                               OrdinaryUser::Gid()) == 0;
}

// What a FIFO gives once the late writer comes: bytes that would show.
QByteArray FifoBytes(const QString &name) {
  if (name == "Base.ini")
    return BaseIni("fifo.example");
  if (name == "Radios.txt")
    return "Fifo-fifo.example\r\n";
  if (name == "Database.ini")
    return "a/FIFO\r\n";
  return "[Database]\r\npassword=fifo\r\n";
}

// Far beyond what a read that does not wait takes, even on a loaded machine.
const int kLateWriterMs = 5000;

} // namespace

Q_DECLARE_METATYPE(Odd)

class TestFiles : public QObject {
  Q_OBJECT

public:
  TestFiles() { new TApplication; }

private Q_SLOTS:
  void cleanup() { EndProgramWindows(); }

  void failedLoadKeepsStations_data();
  void failedLoadKeepsStations();
  void unreadRestStays_data();
  void unreadRestStays();
  void itemsEndAtNul();

  void oddFiles_data();
  void oddFiles();

  void saveOverOddFile_data();
  void saveOverOddFile();
  void savesFollowRights_data();
  void savesFollowRights();
  void killedSavesLeaveOneLeftover();
  void linkedFilesKeepTheirLink_data();
  void linkedFilesKeepTheirLink();
};

// --- stations never lost -----------------------------------------------------

void TestFiles::failedLoadKeepsStations_data() {
  QTest::addColumn<QString>("command");
  QTest::newRow("add") << "add";
  QTest::newRow("edit") << "edit";
  QTest::newRow("delete") << "delete";
}

// Radios.txt held by another program at start: no command may save the
// empty lists over it, and the user is told why; once the list is read
// (the window shown again), the command works.
void TestFiles::failedLoadKeepsStations() {
  QFETCH(QString, command);
  TempDriveC drive;
  drive.write("Radios.txt", kTwo);
  drive.write("Base.ini", BaseIni("beta.example"));
  BoxAnswerer boxes;
  {
    HeldFile held(drive.path("Radios.txt"));
    QVERIFY(held.locked());
    StartProgramWindows();
  }
  QCOMPARE(boxes.boxes.size(), size_t(1));
  QCOMPARE(boxes.boxes[0].text, AnsiString("I/O error 32"));
  QCOMPARE(Frm_Conecte->CBRadios->Items().Count(), 0);

  TSpeedButton *button = command == "add"    ? Frm_Conecte->SpeedButton1
                         : command == "edit" ? Frm_Conecte->SpeedButton2
                                             : Frm_Conecte->SpeedButton3;
  {
    DialogCatcher dialogs;
    boxes.queue(QMessageBox::Yes); // should the delete ask
    button->click();
    QCOMPARE(dialogs.seen, 0);
  }
  QCOMPARE(boxes.boxes.size(), size_t(2));
  QCOMPARE(boxes.boxes[1].kind, TBoxKind::Message);
  QCOMPARE(boxes.boxes[1].caption, Application->Title());
  QCOMPARE(boxes.boxes[1].text, kListNotRead);
  QCOMPARE(Application->Forms().size(), size_t(2)); // no dialog made
  QCOMPARE(drive.read("Radios.txt"), kTwo);

  // Whatever calls the save is refused as well.
  try {
    Frm_Conecte->SaveStationList();
    QFAIL("the save went through");
  } catch (const Exception &e) {
    QCOMPARE(e.Message(), kListNotRead);
  }
  QCOMPARE(drive.read("Radios.txt"), kTwo);
  QCOMPARE(FilesIn(drive.path("")), QStringList({"Base.ini", "Radios.txt"}));

  // Read now: the delete of the selected station goes through.
  Frm_Conecte->hide();
  Frm_Conecte->Show();
  QCOMPARE(Items(Frm_Conecte->CBRadios), QStringList({"Alfa", "Beta"}));
  boxes.queue(QMessageBox::Yes);
  Frm_Conecte->SpeedButton3->click();
  QCOMPARE(boxes.boxes.size(), size_t(3));
  QCOMPARE(boxes.boxes[2].kind, TBoxKind::Question);
  QCOMPARE(drive.read("Radios.txt"), QByteArray("Alfa-alfa.example\r\n"));
}

void TestFiles::unreadRestStays_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QByteArray>("saved"); // the host of Base.ini
  QTest::addColumn<QString>("command");
  QTest::addColumn<QByteArray>("after");

  const QByteArray stop = "Alfa-a.example\r\nBeta-b.example\r\n\r\n"
                          "Gama-g.example\r\nDelta-d.example";
  const QByteArray ctrlZ = "Alfa-a.example\r\nBeta-b.example\r\n"
                           "\x1AGama-g.example\r\n\r\n\x1A";
  QTest::newRow("empty line, add")
      << stop << QByteArray("b.example") << "add"
      << QByteArray("Alfa-a.example\r\nBeta-b.example\r\nNova-n.example\r\n"
                    "\r\nGama-g.example\r\nDelta-d.example");
  QTest::newRow("empty line, edit")
      << stop << QByteArray("b.example") << "edit"
      << QByteArray("Alfa-a.example\r\nBeta FM-bfm.example\r\n\r\n"
                    "Gama-g.example\r\nDelta-d.example");
  QTest::newRow("empty line, delete")
      << stop << QByteArray("b.example") << "delete"
      << QByteArray("Alfa-a.example\r\n\r\nGama-g.example\r\nDelta-d.example");
  QTest::newRow("Ctrl-Z line, add")
      << ctrlZ << QByteArray("b.example") << "add"
      << QByteArray("Alfa-a.example\r\nBeta-b.example\r\nNova-n.example\r\n"
                    "\x1AGama-g.example\r\n\r\n\x1A");
  QTest::newRow("Ctrl-Z line, edit")
      << ctrlZ << QByteArray("a.example") << "edit"
      << QByteArray("Beta FM-bfm.example\r\nBeta-b.example\r\n"
                    "\x1AGama-g.example\r\n\r\n\x1A");
  QTest::newRow("Ctrl-Z line, delete")
      << ctrlZ << QByteArray("b.example") << "delete"
      << QByteArray("Alfa-a.example\r\n\x1AGama-g.example\r\n\r\n\x1A");
  QTest::newRow("empty first line, add")
      << QByteArray("\r\nAlfa-a.example\r\n") << QByteArray() << "add"
      << QByteArray("Nova-n.example\r\n\r\nAlfa-a.example\r\n");
  QTest::newRow("list to the end, delete")
      << QByteArray("Alfa-a.example\r\nBeta-b.example")
      << QByteArray("b.example") << "delete"
      << QByteArray("Alfa-a.example\r\n");
}

// What the reading stopped before stays behind the stations, byte for byte,
// through the commands as the user gives them.
void TestFiles::unreadRestStays() {
  QFETCH(QByteArray, before);
  QFETCH(QByteArray, saved);
  QFETCH(QString, command);
  QFETCH(QByteArray, after);
  TempDriveC drive;
  drive.write("Radios.txt", before);
  if (!saved.isEmpty())
    drive.write("Base.ini", BaseIni(saved));
  BoxAnswerer boxes;
  StartProgramWindows();

  if (command == "delete") {
    boxes.queue(QMessageBox::Yes);
    Frm_Conecte->SpeedButton3->click();
  } else {
    TSpeedButton *button = command == "add" ? Frm_Conecte->SpeedButton1
                                            : Frm_Conecte->SpeedButton2;
    WithModal([&] { button->click(); },
              [&](QWidget *dialog) {
                auto *d = qobject_cast<TFrmAdiciona *>(dialog);
                QVERIFY(d);
                TypeInto(d->EdNome, command == "add" ? "Nova" : "Beta FM");
                TypeInto(d->EdDNS,
                         command == "add" ? "n.example" : "bfm.example");
                (command == "add" ? d->BAdicionar : d->BGravar)->click();
                if (d->isVisible())
                  d->close();
              });
  }
  QCOMPARE(boxes.boxes.size(), size_t(command == "delete" ? 1 : 0));
  QCOMPARE(drive.read("Radios.txt"), after);
}

// An item ends at its first NUL: the host "127.0.0.1" NUL "x" is the local
// host, and the NUL and what follows it do not go back into the file.
void TestFiles::itemsEndAtNul() {
  TempDriveC drive;
  drive.write("Radios.txt", Raw("Local\0oculto-127.0.0.1\0x\r\n"
                                "Outra-outra.example\r\n"));
  drive.write("Base.ini", BaseIni("127.0.0.1"));
  BoxAnswerer boxes;
  StartProgramWindows();
  QCOMPARE(Items(Frm_Conecte->CBRadios), QStringList({"Local", "Outra"}));
  QCOMPARE(Items(Frm_Conecte->CBDNS),
           QStringList({"127.0.0.1", "outra.example"}));
  QCOMPARE(Frm_Conecte->CBRadios->ItemIndex(), 0);
  QVERIFY(Frm_Conecte->IsLocalHost("10.255.255.1", "elsewhere.example"));

  Frm_Conecte->CBRadios->SetItemIndex(1);
  boxes.queue(QMessageBox::Yes);
  Frm_Conecte->SpeedButton3->click();
  QCOMPARE(boxes.boxes.size(), size_t(1));
  QCOMPARE(drive.read("Radios.txt"), QByteArray("Local-127.0.0.1\r\n"));
}

// --- odd files ---------------------------------------------------------------

void TestFiles::oddFiles_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<Odd>("odd");
  const QStringList names{"Base.ini", "Radios.txt", "Database.ini",
                          "Orvalex.ini"};
  const std::pair<const char *, Odd> kinds[] = {
      {"FIFO", Odd::Fifo},
      {"folder", Odd::Folder},
      {"device", Odd::Device},
      {"unreadable", Odd::Unreadable}};
  for (const QString &name : names)
    for (const auto &[kind, odd] : kinds)
      QTest::addRow("%s %s", qPrintable(name), kind) << name << odd;
}

// Each of the four files the program reads, as something that is not a
// plain file or cannot be read, for an ordinary user: no wait, and the
// file fails as an unreadable one (a folder counts as no file where the
// program looks for one first).
void TestFiles::oddFiles() {
  QFETCH(QString, name);
  QFETCH(Odd, odd);
  TempDriveC drive;
  if (name != "Database.ini")
    drive.write("Database.ini", "a/UM\r\n");
  drive.write("SQL.INI", "the old settings\r\n");
  // The user's own, so that only Database.ini can stop its rewrite.
  QCOMPARE(::chown(Local(drive.path("SQL.INI")).constData(),
                   OrdinaryUser::Uid(), OrdinaryUser::Gid()),
           0);
  OpenDrive(drive, 0777);
  QVERIFY(MakeOdd(drive, name, odd));
  BoxAnswerer boxes;
  if (name == "Database.ini")
    StartProgramWindows(); // only the rewrite of SQL.INI is timed
  std::optional<LateWriter> writer;
  if (odd == Odd::Fifo)
    writer.emplace(drive.path(name), FifoBytes(name), kLateWriterMs);

  QElapsedTimer clock;
  {
    OrdinaryUser user;
    QVERIFY(user.active());
    clock.start();
    if (name == "Base.ini" || name == "Radios.txt") {
      StartProgramWindows();
    } else if (name == "Database.ini") {
      try {
        Frm_Conecte->WriteSqlIni("h");
        QFAIL("SQL.INI was written");
      } catch (const EInOutError &e) {
        QCOMPARE(e.ErrorCode(), 5);
      }
    } else {
      // Private but unreadable: the defaults, as for no file.
      const std::optional<DatabaseCredentials> c = ReadCredentials();
      QVERIFY(c.has_value());
      QCOMPARE(c->password, AnsiString());
      QCOMPARE(c->userName, AnsiString("SYSDBA"));
    }
  }
  const qint64 took = clock.elapsed();
  writer.reset();
  QVERIFY2(took < kLateWriterMs, qPrintable(QString::number(took) + " ms"));

  const bool folder = odd == Odd::Folder;
  if (name == "Base.ini") {
    QCOMPARE(boxes.boxes.size(), size_t(folder ? 0 : 1));
    if (!folder)
      QCOMPARE(boxes.boxes[0].text,
               AnsiString("Cannot open file C:\\Brenix\\Base.ini"));
    QCOMPARE(Frm_Conecte->CBDNS->Text(), AnsiString());
    QVERIFY(Frm_Conecte->isVisible());
  } else if (name == "Radios.txt") {
    QCOMPARE(boxes.boxes.size(), size_t(folder ? 0 : 1));
    if (!folder) {
      QCOMPARE(boxes.boxes[0].kind, TBoxKind::Error);
      QCOMPARE(boxes.boxes[0].text, AnsiString("File access denied"));
    }
    QCOMPARE(Frm_Conecte->CBRadios->Items().Count(), 0);
    QVERIFY(Frm_Conecte->isVisible());
  } else if (name == "Database.ini") {
    QCOMPARE(boxes.boxes.size(), size_t(0));
    QCOMPARE(drive.read("SQL.INI"), QByteArray("the old settings\r\n"));
  }
}

// --- saves by the user's rights ----------------------------------------------

void TestFiles::saveOverOddFile_data() {
  QTest::addColumn<Odd>("odd");
  QTest::newRow("FIFO") << Odd::Fifo;
  QTest::newRow("folder") << Odd::Folder;
  QTest::newRow("device") << Odd::Device;
}

// Base.ini that is no plain file is neither waited on nor replaced.
void TestFiles::saveOverOddFile() {
  QFETCH(Odd, odd);
  TempDriveC drive;
  OpenDrive(drive, 0777);
  QVERIFY(MakeOdd(drive, "Base.ini", odd));
  const struct stat before = StatOf(drive.path("Base.ini"));
  std::optional<LateWriter> writer;
  if (odd == Odd::Fifo)
    writer.emplace(drive.path("Base.ini"), "x", kLateWriterMs);
  QElapsedTimer clock;
  clock.start();
  QString thrown;
  {
    OrdinaryUser user;
    QVERIFY(user.active());
    TStringList list;
    list.SetText("10.0.0.7:\\Brenix\\Brenixdb\\Brenixdb.gdb");
    try {
      list.SaveToFile(kBaseIni);
    } catch (const Exception &e) {
      thrown = AnsiToUnicode(e.Message());
    }
  }
  const qint64 took = clock.elapsed();
  writer.reset();
  QVERIFY2(took < kLateWriterMs, qPrintable(QString::number(took) + " ms"));
  QCOMPARE(thrown, QString("File access denied"));
  const struct stat after = StatOf(drive.path("Base.ini"));
  QCOMPARE(after.st_mode, before.st_mode);
  QCOMPARE(after.st_ino, before.st_ino);
  QCOMPARE(FilesIn(drive.path("")), QStringList{"Base.ini"});
}

void TestFiles::savesFollowRights_data() {
  QTest::addColumn<mode_t>("folderMode");
  QTest::addColumn<bool>("userOwns"); // else root owns it
  QTest::addColumn<mode_t>("fileMode");
  QTest::addColumn<QByteArray>("leftover"); // null: none
  QTest::addColumn<bool>("fullDisk");
  QTest::addColumn<QString>("error");    // empty: the save succeeds
  QTest::addColumn<bool>("inPlace");     // the same file, not a new one
  QTest::addColumn<bool>("userGetsIt");  // afterwards the user owns it
  QTest::addColumn<bool>("secondGroup"); // else the user's own group

  QTest::newRow("folder not writable, file writable")
      << mode_t(0755) << true << mode_t(0640) << QByteArray() << false << ""
      << true << true << false;
  QTest::newRow("folder not writable, disk full before the new size")
      << mode_t(0755) << true << mode_t(0640) << QByteArray() << true
      << "I/O error 112" << true << true << false;
  QTest::newRow("file not writable, folder writable")
      << mode_t(0777) << false << mode_t(0644) << QByteArray() << false
      << "File access denied" << true << false << false;
  QTest::newRow("own file without write bit")
      << mode_t(0777) << true << mode_t(0444) << QByteArray() << false
      << "File access denied" << true << true << false;
  QTest::newRow("another's file a second group of the user may write")
      << mode_t(0777) << false << mode_t(0664) << QByteArray() << false << ""
      << false << true << true;
  QTest::newRow("own file keeps its mode")
      << mode_t(0777) << true << mode_t(0604) << QByteArray() << false << ""
      << false << true << false;
  QTest::newRow("leftover of a killed save")
      << mode_t(0777) << true << mode_t(0644) << QByteArray("Meia-me") << false
      << "" << false << true << false;
}

// Radios.txt saved by an ordinary user: bytes, owner, group and mode after
// each case, and nothing else left in the folder.
void TestFiles::savesFollowRights() {
  QFETCH(mode_t, folderMode);
  QFETCH(bool, userOwns);
  QFETCH(mode_t, fileMode);
  QFETCH(QByteArray, leftover);
  QFETCH(bool, fullDisk);
  QFETCH(QString, error);
  QFETCH(bool, inPlace);
  QFETCH(bool, userGetsIt);
  QFETCH(bool, secondGroup);
  const gid_t gid =
      secondGroup ? OrdinaryUser::SecondGid() : OrdinaryUser::Gid();
  TempDriveC drive;
  const QString file = drive.path("Radios.txt");
  drive.write("Radios.txt", kTwo);
  const uid_t uid = userOwns ? OrdinaryUser::Uid() : 0;
  QCOMPARE(::chown(Local(file).constData(), uid, gid), 0);
  QCOMPARE(::chmod(Local(file).constData(), fileMode), 0);
  if (!leftover.isNull()) {
    drive.write(".Radios.txt.new", leftover);
    QCOMPARE(::chown(Local(drive.path(".Radios.txt.new")).constData(),
                     OrdinaryUser::Uid(), OrdinaryUser::Gid()),
             0);
  }
  OpenDrive(drive, folderMode);
  const struct stat before = StatOf(file);
  StartProgramWindows();
  Frm_Conecte->CBRadios->Items().Add("Nova");
  Frm_Conecte->CBDNS->Items().Add("nova.example");

  QString thrown;
  {
    std::optional<FileSizeLimit> limit;
    if (fullDisk) {
      limit.emplace(kTwo.size() + 4); // less than the new size
      QVERIFY(limit->set());
    }
    OrdinaryUser user;
    QVERIFY(user.active());
    try {
      Frm_Conecte->SaveStationList();
    } catch (const Exception &e) {
      thrown = AnsiToUnicode(e.Message());
    }
  }
  QCOMPARE(thrown, error);

  const struct stat after = StatOf(file);
  QCOMPARE(drive.read("Radios.txt"),
           error.isEmpty() ? kTwo + "Nova-nova.example\r\n" : kTwo);
  QVERIFY(S_ISREG(after.st_mode));
  QCOMPARE(after.st_mode & 07777, fileMode);
  QCOMPARE(after.st_uid, userGetsIt ? OrdinaryUser::Uid() : uid_t(0));
  QCOMPARE(after.st_gid, gid);
  QCOMPARE(after.st_ino == before.st_ino, inPlace);
  QCOMPARE(FilesIn(drive.path("")), QStringList{"Radios.txt"});
}

// Saves killed in the middle of writing (by the file size limit's signal)
// leave one temporary beside the file, however many there were; the next
// save removes it.
void TestFiles::killedSavesLeaveOneLeftover() {
  TempDriveC drive;
  drive.write("Radios.txt", kTwo);
  for (int i = 0; i < 3; ++i) {
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
      const struct rlimit noCore = {0, 0}, small = {1000, RLIM_INFINITY};
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::signal(SIGXFSZ, SIG_DFL);
      ::setrlimit(RLIMIT_FSIZE, &small);
      try {
        WriteFileSafely(kRadiosTxt, AnsiString(5000, 'x'));
      } catch (...) {
      }
      ::_exit(0); // not killed: the test sees it
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGXFSZ);
  }
  QCOMPARE(drive.read("Radios.txt"), kTwo);
  QCOMPARE(FilesIn(drive.path("")),
           QStringList({".Radios.txt.new", "Radios.txt"}));

  BoxAnswerer boxes;
  StartProgramWindows();
  Frm_Conecte->CBRadios->SetItemIndex(0);
  boxes.queue(QMessageBox::Yes);
  Frm_Conecte->SpeedButton3->click();
  QCOMPARE(boxes.boxes.size(), size_t(1));
  QCOMPARE(drive.read("Radios.txt"), QByteArray("Beta-beta.example\r\n"));
  QCOMPARE(FilesIn(drive.path("")), QStringList{"Radios.txt"});
}

void TestFiles::linkedFilesKeepTheirLink_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("Radios.txt") << "Radios.txt";
  QTest::newRow("Base.ini") << "Base.ini";
  QTest::newRow("SQL.INI") << "SQL.INI";
}

// A file that is a symbolic link (here a relative one, into another folder):
// the file it points to gets the new bytes and keeps its mode; the link
// stays as it was.
void TestFiles::linkedFilesKeepTheirLink() {
  QFETCH(QString, name);
  TempDriveC drive;
  QVERIFY(QDir(drive.root()).mkpath("shared"));
  const QString target = drive.root() + "/shared/" + name + ".real";
  {
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old\r\n");
  }
  QCOMPARE(::chmod(Local(target).constData(), 0604), 0);
  const QByteArray linkText = "../shared/" + Local(name) + ".real";
  QCOMPARE(::symlink(linkText.constData(), Local(drive.path(name)).constData()),
           0);
  drive.write("Database.ini", "a/UM\r\n");
  QCOMPARE(::chown(Local(target).constData(), OrdinaryUser::Uid(),
                   OrdinaryUser::Gid()),
           0);
  QCOMPARE(::chmod(Local(drive.root() + "/shared").constData(), 0777), 0);
  OpenDrive(drive, 0777);

  StartProgramWindows();
  OrdinaryUser user;
  QVERIFY(user.active());
  QByteArray expected;
  try {
    if (name == "Radios.txt") {
      QCOMPARE(Frm_Conecte->CBRadios->Items().Count(), 1); // "old"
      Frm_Conecte->CBRadios->Items().Delete(0);
      Frm_Conecte->CBDNS->Items().Delete(0);
      Frm_Conecte->CBRadios->Items().Add("Nova");
      Frm_Conecte->CBDNS->Items().Add("nova.example");
      Frm_Conecte->SaveStationList();
      expected = "Nova-nova.example\r\n";
    } else if (name == "Base.ini") {
      TStringList list;
      list.SetText("10.0.0.7:\\Brenix\\Brenixdb\\Brenixdb.gdb");
      list.SaveToFile(kBaseIni);
      expected = BaseIni("10.0.0.7");
    } else {
      Frm_Conecte->WriteSqlIni("h.example");
    }
  } catch (const Exception &e) {
    QFAIL(e.what());
  }

  QFile real(target);
  QVERIFY(real.open(QIODevice::ReadOnly));
  const QByteArray bytes = real.readAll();
  if (expected.isEmpty()) {
    QVERIFY(bytes.startsWith("[dbnt5sv]\r\ndbname=UM,SQLWS32\r\n"));
    QVERIFY(bytes.contains("\r\nserverpath=server1,h.example/UM,*\r\n"));
  } else {
    QCOMPARE(bytes, expected);
  }
  QCOMPARE(StatOf(target).st_mode & 07777, mode_t(0604));
  QVERIFY(S_ISLNK(StatOf(drive.path(name)).st_mode));
  char link[256] = {};
  QVERIFY(::readlink(Local(drive.path(name)).constData(), link,
                     sizeof link - 1) > 0);
  QCOMPARE(QByteArray(link), linkText);
  QCOMPARE(StatOf(target).st_uid, OrdinaryUser::Uid());
  QCOMPARE(FilesIn(drive.root() + "/shared"), QStringList{name + ".real"});
}

QTEST_MAIN(TestFiles)
#include "test_files.moc"
