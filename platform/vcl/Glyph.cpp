#include "Glyph.h"

#include <QColor>

#include <algorithm>

namespace {

QRgb Opaque(QRgb c) { return c | 0xff000000u; }

// A greyed image as a disabled button shows it: the dark pixels in the
// shadow colour, each with the highlight colour one pixel below and right;
// light pixels and the transparent colour go.
QImage Greyed(const QImage &glyph, QRgb transparent) {
  const int w = glyph.width();
  const int h = glyph.height();
  auto dark = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h)
      return false;
    QRgb c = Opaque(glyph.pixel(x, y));
    return c != transparent && qGray(c) < 160;
  };
  QImage out(w, h, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (dark(x, y))
        out.setPixel(x, y, qRgb(128, 128, 128));
      else if (dark(x - 1, y - 1))
        out.setPixel(x, y, qRgb(255, 255, 255));
    }
  return out;
}

} // namespace

QPixmap GlyphPixmap(const QImage &bitmap, int numGlyphs, bool enabled) {
  if (bitmap.isNull())
    return QPixmap();
  numGlyphs = std::clamp(numGlyphs, 1, bitmap.width());
  const int width = bitmap.width() / numGlyphs;
  const int index = !enabled && numGlyphs >= 2 ? 1 : 0;
  const QRgb transparent = Opaque(bitmap.pixel(0, bitmap.height() - 1));

  QImage glyph = bitmap.copy(index * width, 0, width, bitmap.height())
                     .convertToFormat(QImage::Format_ARGB32);
  if (!enabled && numGlyphs == 1)
    return QPixmap::fromImage(Greyed(glyph, transparent));
  for (int y = 0; y < glyph.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
    for (int x = 0; x < glyph.width(); ++x)
      if (Opaque(line[x]) == transparent)
        line[x] = qRgba(0, 0, 0, 0);
  }
  return QPixmap::fromImage(glyph);
}

QPixmap LoadGlyph(const QString &path, int numGlyphs, bool enabled) {
  return GlyphPixmap(QImage(path), numGlyphs, enabled);
}

QIcon ApplicationIcon() { return QIcon(QStringLiteral(":/MAINICON.ico")); }
