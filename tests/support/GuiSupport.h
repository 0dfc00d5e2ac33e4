// Driving the program's windows in a test: boxes answered as a user would.
#pragma once

#include "rtl/SysUtils.h"
#include "vcl/Forms.h"

#include <QMessageBox>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

struct BoxRecord {
  TBoxKind kind;
  AnsiString caption;
  AnsiString text; // as the program gave it (CR kept)
  QMessageBox::Icon icon;
  QStringList buttons;
  QString defaultButton;
};

// "message", "question", "error", "startup"; QCOMPARE prints it so.
QString BoxKindName(TBoxKind kind);
char *toString(TBoxKind kind);

// While it lives, every box the program opens is recorded and answered:
// with the next queued answer, else with its default (or only) button.
class BoxAnswerer {
public:
  BoxAnswerer();
  ~BoxAnswerer();
  void queue(QMessageBox::StandardButton answer) { answers_.push_back(answer); }
  // Runs just before the answer, with the box on screen.
  std::function<void(QMessageBox *)> whileOpen;
  std::vector<BoxRecord> boxes;

private:
  std::deque<QMessageBox::StandardButton> answers_;
};

// Runs `open` (which opens a modal window) and, once that window is the
// active modal widget, `act` on it; fails the test if none opens.
void WithModal(const std::function<void()> &open,
               const std::function<void(QWidget *)> &act);

// Creates the program's windows as start-up does, and shows the main one.
void StartProgramWindows();
// The end of the program: every window destroyed.
void EndProgramWindows();
