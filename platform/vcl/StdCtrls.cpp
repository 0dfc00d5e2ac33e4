#include "StdCtrls.h"

#include "Glyph.h"
#include "rtl/CodePage.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace {

void SetPixelHeight(QWidget *w, int height) {
  QFont f = w->font();
  f.setPixelSize(height < 0 ? -height : height);
  w->setFont(f);
}

} // namespace

// --- TComboBoxStrings ------------------------------------------------------

int TComboBoxStrings::Count() const { return box_->count(); }

AnsiString TComboBoxStrings::Get(int index) const {
  if (index < 0 || index >= box_->count())
    return {};
  return UnicodeToAnsi(box_->itemText(index));
}

void TComboBoxStrings::Put(int index, const AnsiString &s) {
  if (index < 0 || index >= box_->count())
    ListIndexError(index);
  box_->KeepingText(box_->currentIndex(),
                    [&] { box_->setItemText(index, AnsiToUnicode(s)); });
}

int TComboBoxStrings::Add(const AnsiString &s) {
  box_->KeepingText(box_->currentIndex(),
                    [&] { box_->addItem(AnsiToUnicode(s)); });
  return box_->count() - 1;
}

void TComboBoxStrings::Delete(int index) {
  if (index < 0 || index >= box_->count())
    return;
  const int selected = box_->currentIndex();
  const int after = selected == index  ? -1
                    : selected > index ? selected - 1
                                       : selected;
  box_->KeepingText(after, [&] { box_->removeItem(index); });
}

void TComboBoxStrings::Clear() {
  box_->KeepingText(-1, [&] { box_->clear(); });
}

// --- TComboBox -------------------------------------------------------------

TComboBox::TComboBox(QWidget *parent) : QComboBox(parent), items_(this) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  setMaxVisibleItems(8);
  setDuplicatesEnabled(true);
  // Qt picks the item that equals the typed text on Enter and when the
  // focus leaves; the class library selects only by list, arrow keys and
  // auto-completion.
  disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  // Keys reach the box, which hands them to its edit field directly; those
  // sent to the edit field itself come by the filter.
  lineEdit()->installEventFilter(this);
  // While the list is dropped down its keys come here first, before Qt's
  // own handling of the list.
  view()->installEventFilter(this);
  connect(this, &QComboBox::activated, this, [this] { Q_EMIT OnSelect(); });
}

void TComboBox::keyPressEvent(QKeyEvent *event) {
  if (HandleKey(event)) {
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

// Qt moves the selection when items come and go, and empties or replaces the
// edit text; the class library keeps both, except that the selected item
// going away leaves no selection. `index` is the selection afterwards.
template <class F> void TComboBox::KeepingText(int index, F change) {
  const QString text = lineEdit()->text();
  const int cursor = lineEdit()->cursorPosition();
  const bool blocked = blockSignals(true);
  change();
  if (index != currentIndex())
    setCurrentIndex(index);
  lineEdit()->setText(text);
  lineEdit()->setCursorPosition(cursor);
  blockSignals(blocked);
}

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= count())
    index = -1;
  if (index == currentIndex())
    return;
  const bool blocked = blockSignals(true);
  setCurrentIndex(index);
  if (index < 0)
    lineEdit()->clear();
  else
    lineEdit()->setText(itemText(index));
  blockSignals(blocked);
}

AnsiString TComboBox::Text() const { return UnicodeToAnsi(lineEdit()->text()); }

void TComboBox::SetText(const AnsiString &text) {
  lineEdit()->setText(AnsiToUnicode(text));
}

void TComboBox::setFontHeight(int height) { SetPixelHeight(this, height); }

bool TComboBox::eventFilter(QObject *watched, QEvent *event) {
  if (watched == view() && ListKey(event))
    return true;
  if (watched != lineEdit() || event->type() != QEvent::KeyPress)
    return QComboBox::eventFilter(watched, event);
  return HandleKey(static_cast<QKeyEvent *>(event));
}

// The keys of the dropped-down list act as with the list closed: arrows
// choose, other keys go to the edit field with its auto-completion. Enter,
// Tab, Alt+Up/Down and F4 only close the list; the selection stays.
bool TComboBox::ListKey(QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
    return false;
  auto *key = static_cast<QKeyEvent *>(event);
  const bool alt = key->modifiers() & Qt::AltModifier;
  const int k = key->key();
  const bool closes = k == Qt::Key_Return || k == Qt::Key_Enter ||
                      k == Qt::Key_F4 || k == Qt::Key_Tab ||
                      k == Qt::Key_Backtab ||
                      (alt && (k == Qt::Key_Up || k == Qt::Key_Down));
  if (type == QEvent::ShortcutOverride) {
    // Qt would close the list on these and choose its highlighted item.
    if (!closes)
      return false;
    key->accept();
    return true;
  }
  if (k == Qt::Key_Escape)
    return false;
  if (closes) {
    hidePopup();
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab)
      focusNextPrevChild(k == Qt::Key_Tab &&
                         !(key->modifiers() & Qt::ShiftModifier));
    return true;
  }
  if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp ||
      k == Qt::Key_PageDown)
    keyPressEvent(key);
  else
    QCoreApplication::sendEvent(lineEdit(), key);
  // The list shows the selection, none when the box has none.
  const QModelIndex selected = model()->index(currentIndex(), modelColumn());
  view()->setCurrentIndex(selected);
  if (!selected.isValid())
    view()->clearSelection();
  return true;
}

bool TComboBox::HandleKey(QKeyEvent *key) {
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
    return false;
  switch (key->key()) {
  case Qt::Key_Backspace:
    BackSpace();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return true; // no item is made or chosen from the typed text
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
  case Qt::Key_Escape:
    return false;
  default:
    break;
  }
  const QString typed = key->text();
  if (typed.size() != 1 || !typed.at(0).isPrint())
    return false;
  return AutoComplete(typed);
}

bool TComboBox::AutoComplete(const QString &typed) {
  QLineEdit *edit = lineEdit();
  // The text up to the highlighted part, the whole text when none is.
  const QString held = edit->hasSelectedText()
                           ? edit->text().left(edit->selectionStart())
                           : edit->text();
  const AnsiString filter = UnicodeToAnsi(held + typed);
  int found = -1;
  for (int i = 0; i < count(); ++i)
    if (AnsiStartsText(filter, items_.Get(i))) {
      found = i;
      break;
    }
  if (found < 0)
    return false;
  const bool changed = found != currentIndex();
  const AnsiString item = items_.Get(found);
  const bool blocked = blockSignals(true);
  setCurrentIndex(found);
  const QString shown = AnsiToUnicode(filter + item.substr(filter.size()));
  edit->setText(shown);
  const int start = static_cast<int>(filter.size());
  edit->setSelection(start, static_cast<int>(shown.size()) - start);
  blockSignals(blocked);
  if (changed)
    Q_EMIT OnSelect();
  return true;
}

void TComboBox::BackSpace() {
  QLineEdit *edit = lineEdit();
  if (edit->text().isEmpty())
    return;
  if (edit->hasSelectedText())
    edit->del();
  else
    edit->backspace();
  const QString text = edit->text();
  const int cursor = edit->cursorPosition();
  const bool blocked = blockSignals(true);
  setCurrentIndex(-1);
  edit->setText(text);
  edit->setCursorPosition(cursor);
  blockSignals(blocked);
}

// --- TEdit -----------------------------------------------------------------

TEdit::TEdit(QWidget *parent) : QLineEdit(parent) {
  // The text itself, not the signal's copy: after a cut the edit still
  // reports the uncut text once more.
  connect(this, &QLineEdit::textChanged, this, [this] { before_ = text(); });
  // textEdited comes before textChanged, so before_ is still the old text.
  connect(this, &QLineEdit::textEdited, this, &TEdit::CutAtLineBreak);
}

// Only typing, a paste or a drop changes the text this way. The inserted
// part ends at the caret; what follows the caret is the old text's end.
void TEdit::CutAtLineBreak(const QString &edited) {
  const int caret = cursorPosition();
  const int tail = static_cast<int>(edited.size()) - caret;
  const int room = static_cast<int>(before_.size()) - tail;
  int start = 0;
  while (start < caret && start < room && edited[start] == before_[start])
    ++start;
  const QString inserted = edited.mid(start, caret - start);
  const auto lineBreak =
      std::find_if(inserted.begin(), inserted.end(),
                   [](QChar c) { return c == u'\r' || c == u'\n'; });
  if (lineBreak == inserted.end())
    return;
  const QString kept = inserted.left(lineBreak - inserted.begin());
  setText(edited.left(start) + kept + edited.mid(caret));
  setCursorPosition(start + static_cast<int>(kept.size()));
}

AnsiString TEdit::Text() const { return UnicodeToAnsi(text()); }

void TEdit::SetText(const AnsiString &text) { setText(AnsiToUnicode(text)); }

void TEdit::setFontHeight(int height) { SetPixelHeight(this, height); }

// --- TLabel ----------------------------------------------------------------

TLabel::TLabel(QWidget *parent) : QLabel(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void TLabel::setCaption(const QString &caption) {
  setText(caption);
  adjustSize();
}

void TLabel::setFontHeight(int height) {
  SetPixelHeight(this, height);
  adjustSize();
}

// --- TPanel ----------------------------------------------------------------

TPanel::TPanel(QWidget *parent) : QFrame(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
}

AnsiString TPanel::Caption() const { return UnicodeToAnsi(caption_); }

void TPanel::SetCaption(const AnsiString &caption) {
  caption_ = AnsiToUnicode(caption);
  update();
}

void TPanel::setCaption(const QString &caption) {
  caption_ = caption;
  update();
}

TPanel::Bevel TPanel::ParseBevel(const QString &bevel) {
  if (bevel == "bvLowered")
    return bvLowered;
  if (bevel == "bvRaised")
    return bvRaised;
  return bvNone;
}

void TPanel::setBevelOuter(const QString &bevel) {
  outer_ = ParseBevel(bevel);
  update();
}

void TPanel::setBevelInner(const QString &bevel) {
  inner_ = ParseBevel(bevel);
  update();
}

void TPanel::setFontHeight(int height) { SetPixelHeight(this, height); }

void TPanel::Repaint() { repaint(); }

void TPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QRect r = rect();
  auto frame = [&](Bevel bevel) {
    if (bevel == bvNone)
      return;
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor topLeft = bevel == bvRaised ? light : dark;
    const QColor bottomRight = bevel == bvRaised ? dark : light;
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    r.adjust(1, 1, -1, -1);
  };
  frame(outer_);
  frame(inner_);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(r, Qt::AlignCenter, caption_);
}

// --- TBitBtn ---------------------------------------------------------------

TBitBtn::TBitBtn(QWidget *parent) : QPushButton(parent) {
  // No button of a window is the default one.
  setAutoDefault(false);
}

// Enter presses the focused button, as Space does.
void TBitBtn::keyPressEvent(QKeyEvent *event) {
  const bool enter =
      event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void TBitBtn::setGlyph(const QString &path) {
  glyph_ = path;
  UpdateGlyph();
}

void TBitBtn::setNumGlyphs(int n) {
  numGlyphs_ = n < 1 ? 1 : n;
  UpdateGlyph();
}

void TBitBtn::setFontHeight(int height) { SetPixelHeight(this, height); }

AnsiString TBitBtn::Caption() const { return UnicodeToAnsi(text()); }

void TBitBtn::UpdateGlyph() {
  if (glyph_.isEmpty())
    return;
  QIcon icon;
  QPixmap normal = LoadGlyph(glyph_, numGlyphs_, true);
  icon.addPixmap(normal, QIcon::Normal);
  icon.addPixmap(LoadGlyph(glyph_, numGlyphs_, false), QIcon::Disabled);
  setIcon(icon);
  setIconSize(normal.size());
}

// --- TSpeedButton ----------------------------------------------------------

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TSpeedButton::setGlyph(const QString &path) {
  QPixmap pm = LoadGlyph(path, 1, true);
  setIcon(QIcon(pm));
  setIconSize(pm.size());
}

void TSpeedButton::setFlat(bool flat) { setAutoRaise(flat); }
