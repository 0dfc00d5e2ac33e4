// Controls with the behaviour the program relies on. Texts are AnsiString.
#pragma once

#include "Classes.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

class TComboBox;

// The item list of a combo box: an index outside the list reads as the empty
// text; deleting an index outside the list does nothing.
class TComboBoxStrings : public TStrings {
public:
  explicit TComboBoxStrings(TComboBox *box) : box_(box) {}
  int Count() const override;
  AnsiString Get(int index) const override;
  void Put(int index, const AnsiString &s) override;
  int Add(const AnsiString &s) override;
  void Delete(int index) override;
  void Clear() override;

private:
  TComboBox *box_;
};

// An editable drop-down box with the class library's auto-completion:
// setting ItemIndex never raises OnSelect; emptying the items keeps the text.
class TComboBox : public QComboBox {
  Q_OBJECT

public:
  explicit TComboBox(QWidget *parent = nullptr);

  TStrings &Items() { return items_; }
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);
  AnsiString Text() const;
  void SetText(const AnsiString &text);

  void setFontHeight(int height);

Q_SIGNALS:
  // The user chose an item (list, arrow keys, or auto-completion that
  // changed the selection).
  void OnSelect();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  friend class TComboBoxStrings;
  // Auto-completion, Backspace and Enter; true when the key was taken.
  bool HandleKey(QKeyEvent *key);
  // A key of the dropped-down list; true when it was taken.
  bool ListKey(QEvent *event);
  // Runs a change of the items without touching the edit field's text.
  template <class F> void KeepingText(int index, F change);
  bool AutoComplete(const QString &typed);
  void BackSpace();

  TComboBoxStrings items_;
};

// A single-line edit: text put in by the user (a paste, a drop) keeps only
// what comes before its first line break.
class TEdit : public QLineEdit {
  Q_OBJECT

public:
  explicit TEdit(QWidget *parent = nullptr);
  AnsiString Text() const;
  void SetText(const AnsiString &text);
  void setFontHeight(int height);

private:
  void CutAtLineBreak(const QString &edited);
  QString before_; // the text before the user's last change
};

// A label sized to its text.
class TLabel : public QLabel {
  Q_OBJECT

public:
  explicit TLabel(QWidget *parent = nullptr);
  void setCaption(const QString &caption);
  void setFontHeight(int height);
};

// A panel with a centred caption and raised or lowered bevels.
class TPanel : public QFrame {
  Q_OBJECT

public:
  explicit TPanel(QWidget *parent = nullptr);
  AnsiString Caption() const;
  void SetCaption(const AnsiString &caption);
  void setCaption(const QString &caption);
  void setBevelOuter(const QString &bevel);
  void setBevelInner(const QString &bevel);
  void setFontHeight(int height);
  // Paints the panel at once.
  void Repaint();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  enum Bevel { bvNone, bvLowered, bvRaised };
  static Bevel ParseBevel(const QString &bevel);
  QString caption_;
  Bevel outer_ = bvRaised;
  Bevel inner_ = bvNone;
};

// A push button with a glyph left of its caption.
class TBitBtn : public QPushButton {
  Q_OBJECT

public:
  explicit TBitBtn(QWidget *parent = nullptr);
  void setGlyph(const QString &path);
  void setNumGlyphs(int n);
  void setFontHeight(int height);
  AnsiString Caption() const;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  void UpdateGlyph();
  QString glyph_;
  int numGlyphs_ = 1;
};

// A flat button without caption that takes no focus.
class TSpeedButton : public QToolButton {
  Q_OBJECT

public:
  explicit TSpeedButton(QWidget *parent = nullptr);
  void setGlyph(const QString &path);
  void setFlat(bool flat);
};
