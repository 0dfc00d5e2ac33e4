// The committed glyph bitmaps and icon, and the loader that cuts them and
// makes their bottom-left colour transparent.
#include "vcl/Glyph.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QtEndian>

namespace {

QString Repo(const QString &relative) {
  return QStringLiteral(TESTS_SOURCE_DIR "/../") + relative;
}

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}

quint16 U16(const QByteArray &b, int at) {
  return qFromLittleEndian<quint16>(b.constData() + at);
}
qint32 I32(const QByteArray &b, int at) {
  return qFromLittleEndian<qint32>(b.constData() + at);
}

QRgb Rgb(const QImage &image, int x, int y) {
  return image.pixel(x, y) & 0xffffff;
}

} // namespace

class TestGlyphs : public QObject {
  Q_OBJECT

private:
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
  void iconFile();
  void applicationIcon();
};

void TestGlyphs::table() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("bitsPerPixel");
  QTest::addColumn<uint>("bottomLeft");
  QTest::addColumn<int>("numGlyphs");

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
  QVERIFY(white > 1);
  QVERIFY(nearWhite > 0);
  QCOMPARE(qAlpha(glyph.pixel(0, 0)), 255);
}

void TestGlyphs::twoImagesPickedByState() {
  const QString path = Repo("forms/glyphs/save.bmp");
  const QImage bitmap(path);
  QVERIFY(!bitmap.isNull());
  const QImage enabled = LoadGlyph(path, 2, true).toImage();
  const QImage disabled = LoadGlyph(path, 2, false).toImage();
  QCOMPARE(enabled.size(), QSize(20, 20));
  QCOMPARE(disabled.size(), QSize(20, 20));
  QVERIFY(enabled != disabled);

  // Each is its half of the bitmap, the olive background taken out.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      for (int half = 0; half < 2; ++half) {
        const QRgb source = Rgb(bitmap, 20 * half + x, y);
        const QRgb got = (half ? disabled : enabled).pixel(x, y);
        if (source == 0x808000)
          QCOMPARE(qAlpha(got), 0);
        else
          QCOMPARE(got, source | 0xff000000u);
      }
    }
}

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
      if (qAlpha(c) == 0)
        continue;
      ++opaque;
      QCOMPARE(qRed(c), qGreen(c)); // no colour left
      QCOMPARE(qGreen(c), qBlue(c));
    }
  QVERIFY(opaque > 0);
  QCOMPARE(qAlpha(disabled.pixel(0, disabled.height() - 1)), 0);
}

void TestGlyphs::unreadableFile() {
  QVERIFY(LoadGlyph(Repo("forms/glyphs/missing.bmp")).isNull());
}

void TestGlyphs::iconFile() {
  const QString path = Repo("forms/MAINICON.ico");
  const QByteArray bytes = ReadAll(path);
  QVERIFY2(bytes.size() > 22 + 40, qPrintable(path));
  QCOMPARE(U16(bytes, 2), quint16(1)); // an icon
  QCOMPARE(U16(bytes, 4), quint16(1)); // one image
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
  QVERIFY(opaque > 32 * 32 / 4);
}

// Needs MAINICON.ico in the program's resources.
void TestGlyphs::applicationIcon() {
  const QPixmap pixmap = ApplicationIcon().pixmap(32, 32);
  QVERIFY(!pixmap.isNull());
  QCOMPARE(pixmap.size(), QSize(32, 32));
  QCOMPARE(qAlpha(pixmap.toImage().pixel(0, 0)), 0);
}

int main(int argc, char **argv) {
  // Pixmaps need a window system, but no screen is looked at here.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The resources live in a static library: nothing else pulls them in.
  Q_INIT_RESOURCE(forms);
  TestGlyphs test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_glyphs.moc"
