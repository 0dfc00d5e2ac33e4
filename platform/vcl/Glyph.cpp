/*
 * Decodes uncompressed Windows bitmaps and makes button pictures of them. LoadGlyph reads the
 * whole file, ReadBitmap checks its file header, and ReadDib checks the info header and unpacks
 * the rows. GlyphPixmap then cuts out one image and clears its background colour. A failed check
 * gives a null image, which GlyphPixmap passes on as a null pixmap.
 */
#include "Glyph.h"

#include <QColor>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

// Larger is no glyph or icon, and would only cost memory.
constexpr int kMaxSide = 4096;

// The three readers check no bounds: the caller must have made sure the bytes are there. The
// offset need not be aligned.
quint16 U16(QByteArrayView b, qsizetype at) {
  return qFromLittleEndian<quint16>(b.data() + at);
}
quint32 U32(QByteArrayView b, qsizetype at) {
  return qFromLittleEndian<quint32>(b.data() + at);
}
qint32 I32(QByteArrayView b, qsizetype at) {
  return qFromLittleEndian<qint32>(b.data() + at);
}

// Makes colours comparable whatever their top byte holds: 0x00FF00FF and 0xFFFF00FF both become
// 0xFFFF00FF.
QRgb Opaque(QRgb c) { return c | 0xff000000u; }

// A greyed image as a disabled button shows it: the dark pixels in the
// shadow colour, each with the highlight colour one pixel below and right;
// light pixels and the transparent colour go.
QImage Greyed(const QImage &glyph, QRgb transparent) {
  const int w = glyph.width();
  const int h = glyph.height();
  auto dark = [&](int x, int y) {
    // Outside counts as not dark, so the look up and left below needs no edge test of its own.
    if (x < 0 || y < 0 || x >= w || y >= h)
      return false;
    QRgb c = Opaque(glyph.pixel(x, y));
    return c != transparent && qGray(c) < 160;
  };
  QImage out(w, h, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Shadow is tested first, so a highlight never covers a dark pixel.
      if (dark(x, y))
        out.setPixel(x, y, qRgb(128, 128, 128));
      else if (dark(x - 1, y - 1))
        out.setPixel(x, y, qRgb(255, 255, 255));
    }
  return out;
}

} // namespace

QImage ReadDib(QByteArrayView dib, qsizetype pixelsAt, int rows,
               qsizetype *end) {
  // Covers every header field read below; the last one ends at byte 36.
  if (dib.size() < 40)
    return {};
  const quint32 headerSize = U32(dib, 0);
  const qint32 width = I32(dib, 4);
  const qint32 height = I32(dib, 8);
  const int bpp = U16(dib, 14);
  const quint32 compression = U32(dib, 16);
  const quint32 used = U32(dib, 32);
  if (headerSize < 40 || headerSize > quint32(dib.size()) || compression != 0)
    return {};
  // The range check also keeps std::abs below away from the one value it can't negate.
  if (width <= 0 || width > kMaxSide || height == 0 || height < -kMaxSide ||
      height > kMaxSide)
    return {};
  const bool topDown = height < 0;
  // An icon with header height 64 and rows 32 gets 32 rows decoded; more rows than the header has
  // are refused.
  const int h = rows > 0 ? rows : std::abs(height);
  if (h > std::abs(height))
    return {};

  quint32 colours = 0;
  if (bpp == 1 || bpp == 4 || bpp == 8)
    colours = used ? used : 1u << bpp;
  else if (bpp != 24 && bpp != 32)
    return {};
  if (colours > 1u << bpp || headerSize + qsizetype(colours) * 4 > dib.size())
    return {};
  // An index past the palette's end reads as black.
  QRgb palette[256] = {};
  for (quint32 i = 0; i < colours; ++i) {
    const auto *p =
        reinterpret_cast<const uchar *>(dib.data()) + headerSize + 4 * i;
    // Entries are stored blue, green, red and a fourth byte, which is ignored.
    palette[i] = qRgb(p[2], p[1], p[0]);
  }
  if (pixelsAt < 0)
    pixelsAt = headerSize + qsizetype(colours) * 4;
  // Rows are padded to four bytes: 10 pixels of 24 bits take 30 bytes, so the stride is 32.
  const qsizetype stride = (qsizetype(width) * bpp + 31) / 32 * 4;
  if (pixelsAt + stride * h > dib.size())
    return {};

  QImage image(width, h, QImage::Format_RGB32);
  if (image.isNull())
    return {};
  const auto *pixels = reinterpret_cast<const uchar *>(dib.data()) + pixelsAt;
  for (int y = 0; y < h; ++y) {
    // A positive height means the bottom row is stored first.
    const uchar *in = pixels + stride * (topDown ? y : h - 1 - y);
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      switch (bpp) {
      case 1:
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
        out[x] = palette[(in[x / 8] >> (7 - x % 8)) & 1];
        break;
      case 4:
        out[x] = palette[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0xf];
        break;
      case 8:
        out[x] = palette[in[x]];
        break;
      default: {
        const uchar *p = in + x * (bpp / 8);
        out[x] = qRgb(p[2], p[1], p[0]);
      }
      }
    }
  }
  if (end)
    *end = pixelsAt + stride * h;
  return image;
}

QImage ReadBitmap(QByteArrayView file) {
  constexpr qsizetype kFileHeader = 14;
  if (file.size() < kFileHeader + 40 || file.first(2) != "BM")
    return {};
  const quint32 pixelsAt = U32(file, 10);
  if (pixelsAt < kFileHeader + 40 || pixelsAt > quint32(file.size()))
    return {};
  // The offset counts from the file's start, ReadDib's from the info header: 54 becomes 40.
  return ReadDib(file.sliced(kFileHeader), pixelsAt - kFileHeader, 0);
}

QPixmap GlyphPixmap(const QImage &bitmap, int numGlyphs, bool enabled) {
  if (bitmap.isNull())
    return QPixmap();
  // Keeps each image at least one pixel wide and the division below defined.
  numGlyphs = std::clamp(numGlyphs, 1, bitmap.width());
  const int width = bitmap.width() / numGlyphs;
  const int index = !enabled && numGlyphs >= 2 ? 1 : 0;
  // Taken from the whole bitmap, so the second image is cleared by the first one's corner colour.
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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QPixmap();
  return GlyphPixmap(ReadBitmap(file.readAll()), numGlyphs, enabled);
}
