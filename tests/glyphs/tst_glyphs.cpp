// The committed glyph bitmaps and icon, our readers of the two formats
// (held against Qt's own), the loader that cuts glyphs and makes their
// bottom-left colour transparent, and the icon the program's windows show.
#include "GuiSupport.h"
#include "TestSupport.h"
#include "U_Adiciona.h"
#include "U_Orvalex.h"
#include "WindowIcon.h"
#include "XDisplay.h"
#include "vcl/AppIcon.h"
#include "vcl/Forms.h"
#include "vcl/Glyph.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <vector>

namespace {

QString Repo(const QString &relative) {
  return QStringLiteral(TESTS_SOURCE_DIR "/../") + relative;
}

// A file that cannot be opened gives the same empty array as an empty file, so the tests that
// index into the bytes check the size first.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

// Reads without a bounds check: the array must hold at least at + 2 bytes, or at + 4 for I32. The
// byte order is the file's, whatever the host's is.
quint16 U16(const QByteArray &b, int at) {
  return qFromLittleEndian<quint16>(b.constData() + at);
}
qint32 I32(const QByteArray &b, int at) {
  return qFromLittleEndian<qint32>(b.constData() + at);
}

// Drops the alpha byte, which pixel() sets to 0xff for opaque images, so that colours compare as
// plain 0xRRGGBB.
QRgb Rgb(const QImage &image, int x, int y) {
  return image.pixel(x, y) & 0xffffff;
}

void PutU16(QByteArray &b, int at, quint16 v) {
  qToLittleEndian(v, b.data() + at);
}
void PutU32(QByteArray &b, int at, quint32 v) {
  qToLittleEndian(v, b.data() + at);
}

// The bytes with one 2- or 4-byte field at `at` set to value.
QByteArray Changed(QByteArray b, int at, quint32 value, int size) {
  // b is a copy of its own that detaches on the first write, so the caller's good file stays whole
  // for the next row.
  if (size == 2)
    PutU16(b, at, quint16(value));
  else
    PutU32(b, at, value);
  return b;
}

// A bitmap file with a 40-byte info header. bpp <= 8 takes a palette of
// `colours` entries (entry i: red 40 * i, green 255 - 20 * i, blue 7 * i)
// and writes clrUsed when colours is short of a full one; pixel (x, y)
// gets index (x + 2 * y) % colours, or for 24 and 32 bits the colour
// (10 * x, 20 * y, x ^ y).
QByteArray MakeBitmap(int width, int height, int bpp, int colours,
                      bool topDown) {
  const int paletteBytes = bpp <= 8 ? 4 * colours : 0;
  // Rows are padded to whole 4-byte units: 13 pixels of 1 bit give 44 / 32 * 4 = 4 bytes, 5 pixels
  // of 24 bits give 151 / 32 * 4 = 16.
  const int stride = (width * bpp + 31) / 32 * 4;
  const int offset = 14 + 40 + paletteBytes;
  // The zero fill is needed: packed pixels are OR-ed into it, and the padding and the header
  // fields not set below, compression among them, stay 0.
  QByteArray b(offset + stride * height, '\0');
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 2, quint32(b.size()));
  PutU32(b, 10, quint32(offset));
  PutU32(b, 14, 40);
  PutU32(b, 18, quint32(width));
  // A negative height marks rows stored top-down; the cast keeps its two's complement bits.
  PutU32(b, 22, quint32(topDown ? -height : height));
  PutU16(b, 26, 1);
  PutU16(b, 28, quint16(bpp));
  PutU32(b, 34, quint32(stride * height));
  // Zero in this field stands for a full palette, so only a short one is written: 5 of 16 colours
  // gives 5, 16 of 16 leaves 0.
  if (bpp <= 8 && colours < (1 << bpp))
    PutU32(b, 46, quint32(colours));
  for (int i = 0; i < (bpp <= 8 ? colours : 0); ++i) {
    // Palette entries are stored blue, green, red and a spare zero byte. Larger values wrap to one
    // byte: entry 13 has green 255 - 260 = -5, stored as 251.
    b[54 + 4 * i] = char(7 * i);
    b[55 + 4 * i] = char(255 - 20 * i);
    b[56 + 4 * i] = char(40 * i);
  }
  for (int y = 0; y < height; ++y) {
    // Bottom-up files store the last row first: with 4 rows, y = 0 goes to stored row 3.
    char *row = b.data() + offset + stride * (topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const int index = bpp <= 8 ? (x + 2 * y) % colours : 0;
      switch (bpp) {
      case 1:
        // The leftmost pixel is the highest bit: x = 0 shifts by 7, x = 9 goes to the second byte
        // and shifts by 6.
        row[x / 8] = char(row[x / 8] | index << (7 - x % 8));
        break;
      case 4:
        // Two pixels share a byte, the even x in the high half.
        row[x / 2] = char(row[x / 2] | index << (x % 2 ? 0 : 4));
        break;
      case 8:
        row[x] = char(index);
        break;
      default: {
        // Stored blue, green, red. At 32 bits the fourth byte stays zero, yet madeBitmapsMatchQt
        // expects our reader to give opaque pixels.
        char *p = row + x * (bpp / 8);
        p[0] = char(x ^ y);
        p[1] = char(20 * y);
        p[2] = char(10 * x);
      }
      }
    }
  }
  return b;
}

// What a window shows, control by control: class, name, place, state, text,
// font and the glyph's pixels, to hold two instances side by side.
QStringList Looks(QWidget *window) {
  QStringList out{window->windowTitle(),
                  QString("%1x%2").arg(window->width()).arg(window->height())};
  // The search takes in nested controls, and each geometry is relative to the control's own
  // parent. Lines follow the order of the child lists, so two windows match only if their controls
  // stand in the same order.
  for (QWidget *w : window->findChildren<QWidget *>()) {
    const QRect g = w->geometry();
    // isVisibleTo tells whether a control would show if the window were shown, so a hidden window
    // does not turn all of its controls into hidden ones.
    QString line = QString("%1 %2 %3,%4,%5,%6 %7%8 px%9%10")
                       .arg(w->metaObject()->className(), w->objectName())
                       .arg(g.x())
                       .arg(g.y())
                       .arg(g.width())
                       .arg(g.height())
                       .arg(w->isVisibleTo(window) ? "shown" : "hidden")
                       .arg(w->isEnabled() ? "" : " disabled")
                       .arg(w->font().pixelSize())
                       .arg(w->font().bold() ? " bold" : "");
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
      // One fixed format makes the hashes comparable. ARGB32 rows are 4 bytes a pixel with no
      // padding, so only pixels are hashed; a button without an icon hashes zero bytes.
      const QImage glyph = b->icon()
                               .pixmap(b->iconSize())
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
      line += " \"" + b->text() + "\" " +
              QCryptographicHash::hash(
                  QByteArrayView(glyph.constBits(), glyph.sizeInBytes()),
                  QCryptographicHash::Md5)
                  .toHex();
    }
    out << line;
  }
  return out;
}

// The \xA3 escape ends where it should because o is not a hex digit. A letter from a to f there
// would be taken into the escape, and the string would have to be split.
const QByteArray kMainCaption =
    "Configurar a conex\xC3\xA3o com o Banco de Dados"; // UTF-8

} // namespace

// QTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the rows for the slot it is named after, and that slot then runs once for each row.
class TestGlyphs : public QObject {
  Q_OBJECT

private:
  // Kept out of the slots so that QTest does not run it as a test; three _data slots call it to
  // share the same rows.
  void table();

private slots:
  void bitmapFiles_data() { table(); }
  void bitmapFiles();
  void onlyBottomLeftColourTransparent_data() { table(); }
  void onlyBottomLeftColourTransparent();
  void exitFloorAndWall();
  void twoImagesPickedByState();
  void singleImageGreyedWhenDisabled();
  void unreadableFile();
  void readerMatchesQt_data() { table(); }
  void readerMatchesQt();
  void madeBitmapsMatchQt_data();
  void madeBitmapsMatchQt();
  void refusedBitmaps_data();
  void refusedBitmaps();
  void iconFile();
  void iconReaderMatchesQt();
  void refusedIcons_data();
  void refusedIcons();
  void applicationIcon();
  void programWindowShowsIcon();
  void dialogMadeAtStartUpShownLater();
};

// Width is that of the whole bitmap, not of one glyph: save.bmp is 40 wide and holds 2, so each is
// 20. A test may fetch just the columns it needs.
void TestGlyphs::table() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("bitsPerPixel");
  QTest::addColumn<uint>("bottomLeft");
  QTest::addColumn<int>("numGlyphs");

  // Must be a uint, like the column: QTest checks the type of each value streamed into a row. The
  // u suffix on the literals below is there for the same reason.
  const uint silver = 0xc0c0c0;
  QTest::newRow("add") << "add.bmp" << 13 << 13 << 4 << silver << 1;
  QTest::newRow("delete") << "delete.bmp" << 13 << 13 << 4 << silver << 1;
  QTest::newRow("edit") << "edit.bmp" << 17 << 17 << 4 << silver << 1;
  QTest::newRow("connect") << "connect.bmp" << 13 << 17 << 8 << silver << 1;
  QTest::newRow("exit") << "exit.bmp" << 22 << 22 << 24 << 0xffffffu << 1;
  QTest::newRow("save") << "save.bmp" << 40 << 20 << 4 << 0x808000u << 2;
  QTest::newRow("add_station")
      << "add_station.bmp" << 13 << 13 << 4 << silver << 1;
  QTest::newRow("exit_dialog")
      << "exit_dialog.bmp" << 25 << 24 << 8 << 0xbdbdbdu << 1;
}

void TestGlyphs::bitmapFiles() {
  QFETCH(QString, file);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(int, bitsPerPixel);
  QFETCH(uint, bottomLeft);

  const QString path = Repo("forms/glyphs/" + file);
  const QByteArray bytes = ReadAll(path);
  // Guards the fixed offsets read below, and asks for something after the 14-byte file header and
  // the 40-byte info header.
  QVERIFY2(bytes.size() > 54, qPrintable(path));
  QCOMPARE(bytes.left(2), QByteArray("BM"));
  QCOMPARE(I32(bytes, 14), 40); // BITMAPINFOHEADER
  QCOMPARE(I32(bytes, 18), width);
  QCOMPARE(I32(bytes, 22), height); // positive: rows bottom-up
  QCOMPARE(int(U16(bytes, 28)), bitsPerPixel);
  QCOMPARE(I32(bytes, 30), 0); // no compression

  const QImage image(path);
  QVERIFY(!image.isNull());
  QCOMPARE(image.size(), QSize(width, height));
  // A decoded image counts rows from the top, so the bottom-left pixel, stored first in the file,
  // is at height - 1.
  QCOMPARE(uint(Rgb(image, 0, height - 1)), bottomLeft);
}

void TestGlyphs::onlyBottomLeftColourTransparent() {
  QFETCH(QString, file);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(uint, bottomLeft);
  QFETCH(int, numGlyphs);

  const QImage bitmap(Repo("forms/glyphs/" + file));
  QVERIFY(!bitmap.isNull());
  // Asks for the enabled picture, which starts at column 0 of the bitmap, so the loop can compare
  // both at the same x and y with no shift, even for the two-picture file.
  const QImage glyph = GlyphPixmap(bitmap, numGlyphs, true).toImage();
  QCOMPARE(glyph.size(), QSize(width / numGlyphs, height));

  int transparent = 0;
  int opaque = 0;
  for (int y = 0; y < glyph.height(); ++y)
    for (int x = 0; x < glyph.width(); ++x) {
      const bool key = Rgb(bitmap, x, y) == bottomLeft;
      const int alpha = qAlpha(glyph.pixel(x, y));
      if (key) {
        QVERIFY2(alpha == 0, qPrintable(QString("%1,%2").arg(x).arg(y)));
        ++transparent;
      } else {
        QVERIFY2(alpha == 255, qPrintable(QString("%1,%2").arg(x).arg(y)));
        QCOMPARE(glyph.pixel(x, y) & 0xffffff, Rgb(bitmap, x, y));
        ++opaque;
      }
    }
  // Both kinds must turn up, or a bitmap of a single colour would pass without testing the other
  // branch.
  QVERIFY(transparent > 0);
  QVERIFY(opaque > 0);
}

// Only pure white is transparent here: the light grey wall and the
// near-white back of the floor are drawn.
void TestGlyphs::exitFloorAndWall() {
  const QImage bitmap(Repo("forms/glyphs/exit.bmp"));
  QVERIFY(!bitmap.isNull());
  const QImage glyph = LoadGlyph(Repo("forms/glyphs/exit.bmp")).toImage();
  QCOMPARE(glyph.size(), bitmap.size());

  int wall = 0, white = 0, nearWhite = 0;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) {
      const QRgb c = Rgb(bitmap, x, y);
      const int alpha = qAlpha(glyph.pixel(x, y));
      // The order of the branches matters: pure white is taken out before the near-white case,
      // whose grey test of 230 or more would also match it. That case looks at the last 4 rows
      // only, 18 to 21 of 22.
      if (c == 0xbfbfbf) {
        QCOMPARE(alpha, 255);
        ++wall;
      } else if (c == 0xffffff) {
        QCOMPARE(alpha, 0);
        ++white;
      } else if (y >= bitmap.height() - 4 && qGray(c) >= 230) {
        QCOMPARE(alpha, 255);
        ++nearWhite;
      }
    }
  QVERIFY(wall > 0);
  // More than one, so the white is cleared beyond the bottom-left pixel that sets the transparent
  // colour.
  QVERIFY(white > 1);
  QVERIFY(nearWhite > 0);
  // A loader that took its transparent colour from the top-left corner would clear this pixel.
  QCOMPARE(qAlpha(glyph.pixel(0, 0)), 255);
}

void TestGlyphs::twoImagesPickedByState() {
  const QString path = Repo("forms/glyphs/save.bmp");
  const QImage bitmap(path);
  QVERIFY(!bitmap.isNull());
  // The left half is the enabled picture and the right half the disabled one, as the loop below
  // checks pixel by pixel.
  const QImage enabled = LoadGlyph(path, 2, true).toImage();
  const QImage disabled = LoadGlyph(path, 2, false).toImage();
  QCOMPARE(enabled.size(), QSize(20, 20));
  QCOMPARE(disabled.size(), QSize(20, 20));
  QVERIFY(enabled != disabled);

  // Each is its half of the bitmap, the olive background taken out.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      for (int half = 0; half < 2; ++half) {
        // Half 1 starts at column 20, so x = 3 of the disabled picture is read from column 23.
        const QRgb source = Rgb(bitmap, 20 * half + x, y);
        // Rgb has stripped the source's alpha, so an opaque 0xff is put back before the whole
        // pixels are compared.
        const QRgb got = (half ? disabled : enabled).pixel(x, y);
        if (source == 0x808000)
          QCOMPARE(qAlpha(got), 0);
        else
          QCOMPARE(got, source | 0xff000000u);
      }
    }
}

// With one picture in the file there is no disabled half to cut out, so the loader has to make one
// from the enabled picture. The test asks for equal red, green and blue, not for particular
// shades.
void TestGlyphs::singleImageGreyedWhenDisabled() {
  const QString path = Repo("forms/glyphs/add.bmp");
  const QImage enabled = LoadGlyph(path, 1, true).toImage();
  const QImage disabled = LoadGlyph(path, 1, false).toImage();
  QCOMPARE(disabled.size(), enabled.size());
  QVERIFY(disabled != enabled);

  int opaque = 0;
  for (int y = 0; y < disabled.height(); ++y)
    for (int x = 0; x < disabled.width(); ++x) {
      const QRgb c = disabled.pixel(x, y);
      // The colour under a fully transparent pixel is never seen, so it need not be grey.
      if (qAlpha(c) == 0)
        continue;
      ++opaque;
      QCOMPARE(qRed(c), qGreen(c)); // no colour left
      QCOMPARE(qGreen(c), qBlue(c));
    }
  QVERIFY(opaque > 0);
  // Greying must not fill the background: the bottom-left pixel stays transparent as in the
  // enabled picture.
  QCOMPARE(qAlpha(disabled.pixel(0, disabled.height() - 1)), 0);
}

// A missing file comes back as a null pixmap, which the caller can tell with isNull.
void TestGlyphs::unreadableFile() {
  QVERIFY(LoadGlyph(Repo("forms/glyphs/missing.bmp")).isNull());
}

// Our reader gives each committed glyph the pixels Qt's reader gives it.
void TestGlyphs::readerMatchesQt() {
  QFETCH(QString, file);
  const QString path = Repo("forms/glyphs/" + file);
  const QImage qt(path);
  QVERIFY(!qt.isNull());
  const QImage ours = ReadBitmap(ReadAll(path));
  QCOMPARE(ours.size(), qt.size());
  // Without an alpha channel the conversion to RGB32 below hides no difference in transparency.
  QVERIFY(!ours.hasAlphaChannel());
  // QImage equality also compares the format, and Qt may keep a palette image for 4 and 8 bits, so
  // both sides are brought to one format.
  QCOMPARE(ours.convertToFormat(QImage::Format_RGB32),
           qt.convertToFormat(QImage::Format_RGB32));
}

void TestGlyphs::madeBitmapsMatchQt_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("bpp");
  QTest::addColumn<int>("colours");
  QTest::addColumn<bool>("topDown");
  // Odd widths leave part of a byte and padding at each row's end.
  QTest::newRow("1 bit") << 13 << 5 << 1 << 2 << false;
  QTest::newRow("4 bits") << 7 << 4 << 4 << 16 << false;
  // Pixels start right after the short palette, at 54 + 4 * 5 = 74 instead of 54 + 4 * 16 = 118,
  // so a reader that assumes a full palette or ignores the offset field gives wrong colours.
  QTest::newRow("4 bits, short palette") << 9 << 3 << 4 << 5 << false;
  QTest::newRow("8 bits") << 5 << 6 << 8 << 256 << false;
  QTest::newRow("8 bits, short palette") << 3 << 3 << 8 << 12 << false;
  QTest::newRow("24 bits") << 5 << 3 << 24 << 0 << false;
  QTest::newRow("32 bits") << 4 << 2 << 32 << 0 << false;
  // Width 6 at 4 bits fills 3 bytes of a 4-byte row, so this row tests padding and row order
  // together.
  QTest::newRow("4 bits, top-down") << 6 << 5 << 4 << 16 << true;
  QTest::newRow("24 bits, top-down") << 3 << 4 << 24 << 0 << true;
}

void TestGlyphs::madeBitmapsMatchQt() {
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(int, bpp);
  QFETCH(int, colours);
  QFETCH(bool, topDown);
  const QByteArray bytes = MakeBitmap(width, height, bpp, colours, topDown);
  const QImage qt = QImage::fromData(bytes, "BMP");
  // Qt has to accept the made file first; otherwise MakeBitmap would be at fault and not our
  // reader.
  QVERIFY(!qt.isNull());
  const QImage ours = ReadBitmap(bytes);
  QCOMPARE(ours.size(), QSize(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Holds for the 32-bit row too, where the fourth byte of each pixel in the file is zero.
      QCOMPARE(qAlpha(ours.pixel(x, y)), 255);
      QCOMPARE(Rgb(ours, x, y), Rgb(qt, x, y));
    }
}

void TestGlyphs::refusedBitmaps_data() {
  QTest::addColumn<QByteArray>("bytes");
  // 54 header bytes, a 64-byte palette and 4 rows of 4 bytes make 134. Eight pixels of 4 bits fill
  // a row exactly, so the last byte holds pixels and not padding.
  const QByteArray good = MakeBitmap(8, 4, 4, 16, false);
  // The unchanged file must be readable, so that each refusal below comes from the one thing that
  // was changed.
  QVERIFY(!ReadBitmap(good).isNull());
  auto changed = [&](int at, quint32 value, int size = 4) {
    return Changed(good, at, value, size);
  };
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("last byte missing") << good.chopped(1);
  QTest::newRow("header only") << good.left(14 + 40);
  QTest::newRow("not BM") << QByteArray("MB" + good.mid(2));
  QTest::newRow("RLE compressed") << changed(30, 2);
  QTest::newRow("16 bits") << changed(28, 16, 2);
  QTest::newRow("zero width") << changed(18, 0);
  // The field is signed: the cast stores the bits of -8. Only the height may be negative.
  QTest::newRow("negative width") << changed(18, quint32(-8));
  QTest::newRow("zero height") << changed(22, 0);
  // 100000 rows of 4 bytes need 400000 bytes, far more than the file has.
  QTest::newRow("huge height") << changed(22, 100000);
  // Four bits reach indexes 0 to 15, so 17 colours is one more than the limit of 16.
  QTest::newRow("more colours than 4 bits hold") << changed(46, 17);
  // The start equals the file's size, so not one byte is left for the pixels.
  QTest::newRow("pixels past the end") << changed(10, quint32(good.size()));
  // Byte 20 lies within the headers, which end at 54.
  QTest::newRow("pixels inside the header") << changed(10, 20);
  QTest::newRow("info header too short") << changed(14, 12);
}

void TestGlyphs::refusedBitmaps() {
  QFETCH(QByteArray, bytes);
  QVERIFY(ReadBitmap(bytes).isNull());
}

void TestGlyphs::iconFile() {
  const QString path = Repo("forms/MAINICON.ico");
  const QByteArray bytes = ReadAll(path);
  // The 22 bytes are the 6-byte icon directory and its one 16-byte entry; the picture's 40-byte
  // info header comes on top.
  QVERIFY2(bytes.size() > 22 + 40, qPrintable(path));
  QCOMPARE(U16(bytes, 2), quint16(1)); // an icon
  QCOMPARE(U16(bytes, 4), quint16(1)); // one image
  // Through quint8 because char may be signed, which would turn sizes from 128 up negative.
  QCOMPARE(int(quint8(bytes[6])), 32);
  QCOMPARE(int(quint8(bytes[7])), 32);
  QCOMPARE(U16(bytes, 12), quint16(4)); // 16 colours

  const QImage image(path);
  QVERIFY2(!image.isNull(), "the ico image-format plugin is missing");
  QCOMPARE(image.size(), QSize(32, 32));
  QVERIFY(image.hasAlphaChannel());
  for (const QPoint corner :
       {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
    QCOMPARE(qAlpha(image.pixel(corner)), 0);
  int opaque = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      opaque += qAlpha(image.pixel(x, y)) == 255;
  // More than 256 of the 1024 pixels must be opaque, so an icon that decodes to an almost empty
  // picture fails although its corners are right.
  QVERIFY(opaque > 32 * 32 / 4);
}

// The same picture and the same transparent pixels as Qt's icon reader.
void TestGlyphs::iconReaderMatchesQt() {
  const QString path = Repo("forms/MAINICON.ico");
  const QImage qt = QImage(path).convertToFormat(QImage::Format_ARGB32);
  QVERIFY2(!qt.isNull(), "the ico image-format plugin is missing");
  const QImage ours = ReadIcon(ReadAll(path));
  QCOMPARE(ours.size(), QSize(32, 32));
  int transparent = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Alpha is compared at every pixel, colour only where Qt's pixel is not transparent, since
      // two readers may leave different colours under the mask.
      const QRgb want = qt.pixel(x, y);
      const QRgb got = ours.pixel(x, y);
      QCOMPARE(qAlpha(got), qAlpha(want));
      if (qAlpha(want) == 0)
        ++transparent;
      else
        QCOMPARE(got & 0xffffff, want & 0xffffff);
    }
  QVERIFY(transparent > 0);
}

void TestGlyphs::refusedIcons_data() {
  QTest::addColumn<QByteArray>("bytes");
  const QByteArray good = ReadAll(Repo("forms/MAINICON.ico"));
  // As with the bitmaps, the untouched icon has to be accepted before a refusal of a changed one
  // means anything.
  QVERIFY(!ReadIcon(good).isNull());
  auto changed = [&](int at, quint32 value, int size) {
    return Changed(good, at, value, size);
  };
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("mask cut short") << good.chopped(1);
  // Keeps the 6-byte directory and its entry, which then points at a picture that is not there.
  QTest::newRow("directory only") << good.left(22);
  // The type field is 1 for icons and 2 for cursors, which share the file layout.
  QTest::newRow("a cursor") << changed(2, 2, 2);
  QTest::newRow("no pictures") << changed(4, 0, 2);
  // Bytes 18 to 21 hold where the picture starts, bytes 14 to 17 its length; these two rows break
  // one each.
  QTest::newRow("picture past the end") << changed(18, quint32(good.size()), 4);
  QTest::newRow("picture larger than the file") << changed(14, 1u << 30, 4);
  QTest::newRow("a bitmap file") << ReadAll(Repo("forms/glyphs/add.bmp"));
}

void TestGlyphs::refusedIcons() {
  QFETCH(QByteArray, bytes);
  QVERIFY(ReadIcon(bytes).isNull());
}

// The icon the program names is the one its windows get; the resource is
// linked into every program that has the program's windows.
void TestGlyphs::applicationIcon() {
  // The ":/" path is found because main registers the forms resource before any test runs.
  TApplication application(QStringLiteral(":/MAINICON.ico"));
  // Asked for at the icon's own size, so that scaling does not change pixels before the exact
  // comparison.
  const QImage got =
      qApp->windowIcon().pixmap(32, 32).toImage().convertToFormat(
          QImage::Format_ARGB32);
  QCOMPARE(got.size(), QSize(32, 32));
  QCOMPARE(got, ReadIcon(ReadAll(Repo("forms/MAINICON.ico")))
                    .convertToFormat(QImage::Format_ARGB32));
}

// The real program's main window carries the icon for its title bar and
// the task bar, decoded without image-format plugins; the client library
// is loaded all the same.
void TestGlyphs::programWindowShowsIcon() {
  // A missing display fails the test on CI but only skips it elsewhere, so CI cannot pass without
  // having looked at a window.
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    if (qEnvironmentVariableIsSet("CI"))
      QFAIL("no X display");
    QSKIP("needs an X display");
  }
  TempDriveC drive;
  drive.write("Radios.txt", "A-1.2.3.4\r\n");
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child inherits our environment, where main sets this variable; with offscreen the program
  // would open no X window to find.
  env.remove("QT_QPA_PLATFORM"); // ours is offscreen
  program.setProcessEnvironment(env);
  program.start(ORVALEX_BINARY, {});
  QVERIFY(program.waitForStarted());
  const long pid = program.processId();
  unsigned long window = 0;
  // The assignment is inside the condition so that each poll looks the window up again. It stays 0
  // until the window exists, and && then keeps WindowIsViewable from being asked about 0.
  QTRY_VERIFY_WITH_TIMEOUT((window = FindWindowOfProcess(kMainCaption, pid)) !=
                                   0 &&
                               WindowIsViewable(window),
                           30000);

  // Read while the program runs, as the entry in /proc goes away with the process. Waiting for a
  // viewable window first gives it time to load what it needs to start.
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  QVERIFY(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  QVERIFY(mapped.contains("/libfbclient.so"));
  QVERIFY2(!mapped.contains("/imageformats/"),
           "an image-format plugin was loaded");

  // The property goes with the window, so it is copied before the program is killed. The kill
  // comes before the comparisons because a failed one returns from the test at once.
  const WindowIconImage icon = ReadWindowIcon(window);
  program.kill();
  program.waitForFinished();
  // These also guard the indexing below: an empty result has size 0 and stops here, while 32 by 32
  // means 1024 entries, the last at 32 * 31 + 31 = 1023.
  QCOMPARE(icon.width, 32);
  QCOMPARE(icon.height, 32);
  const QImage want =
      QImage(Repo("forms/MAINICON.ico")).convertToFormat(QImage::Format_ARGB32);
  QVERIFY2(!want.isNull(), "the ico image-format plugin is missing");
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb got = icon.argb[size_t(32 * y + x)];
      QCOMPARE(qAlpha(got), qAlpha(want.pixel(x, y)));
      if (qAlpha(got))
        QCOMPARE(got & 0xffffff, want.pixel(x, y) & 0xffffff);
    }
}

// The dialog made at start-up builds its controls and glyphs only when it is
// first shown; shown after all, it looks and acts as one made by a command.
void TestGlyphs::dialogMadeAtStartUpShownLater() {
  // Declared before the application so that it is destroyed after it.
  TempDriveC drive;
  drive.write("Radios.txt", "Alfa-alfa.example\r\nBeta-beta.example\r\n");
  drive.write("Base.ini", "beta.example:\\Brenix\\Brenixdb\\Brenixdb.gdb\r\n");
  TApplication application;
  Application->CreateForm(Frm_Conecte);
  Application->CreateForm(FrmAdiciona);
  // The second CreateForm puts a new dialog in FrmAdiciona, so the first is kept in a local
  // pointer. Showing Frm_Conecte between the two calls is what makes one early and the other late.
  TFrmAdiciona *atStartUp = FrmAdiciona;
  Frm_Conecte->Show();
  Application->CreateForm(FrmAdiciona);
  TFrmAdiciona *later = FrmAdiciona;

  // Looked at while open, judged once closed: a failure leaves no dialog
  // open.
  QList<QStringList> looks;
  for (TFrmAdiciona *dialog : {atStartUp, later}) {
    // Set on both before they are shown, so that a difference in looks cannot come from the mode.
    dialog->Mode = "Alterar";
    // ShowModal does not return until the dialog closes, so the second function has to do the
    // looking and the closing while it is open.
    WithModal([&] { dialog->ShowModal(); },
              [&](QWidget *modal) {
                // Another modal window is not recorded, so the count of looks checked afterwards
                // would come out short.
                if (modal == dialog)
                  looks << Looks(dialog);
                if (auto *close =
                        modal->findChild<QAbstractButton *>("BitBtn2"))
                  close->click();
              });
    QVERIFY(!dialog->isVisible());
  }
  QCOMPARE(looks.size(), 2);
  // The first two entries are the title and the size, so more than 8 means at least 7 controls.
  // Without this, two dialogs that had built nothing would compare equal.
  QVERIFY(looks[0].size() > 8);
  QCOMPARE(looks[0], looks[1]);
  // Edit mode: "Gravar" in place of "Adicionar", each with its glyph.
  QVERIFY(!atStartUp->BAdicionar->isVisibleTo(atStartUp));
  QVERIFY(atStartUp->BGravar->isVisibleTo(atStartUp));
  QVERIFY(!atStartUp->BGravar->icon().isNull());
  // Called while the application object still exists; neither dialog pointer is used after it.
  Application->DestroyForms();
}

int main(int argc, char **argv) {
  // Pixmaps need a window system, but no screen is looked at here.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Built after the platform is chosen, because the constructor reads the variable. A value set
  // from outside is kept.
  QApplication app(argc, argv);
  // The resources live in a static library: nothing else pulls them in.
  Q_INIT_RESOURCE(forms);
  TestGlyphs test;
  // qExec returns the number of failed tests, so the exit code is 0 only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "tst_glyphs.moc"
