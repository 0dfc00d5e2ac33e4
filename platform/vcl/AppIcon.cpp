#include "AppIcon.h"

#include "Glyph.h"

#include <QFile>
#include <QPixmap>
#include <QtEndian>

#include <cstdlib>

namespace {

quint16 U16(QByteArrayView b, qsizetype at) {
  return qFromLittleEndian<quint16>(b.data() + at);
}
quint32 U32(QByteArrayView b, qsizetype at) {
  return qFromLittleEndian<quint32>(b.data() + at);
}

} // namespace

QImage ReadIcon(QByteArrayView file) {
  // The directory: reserved 0, type 1 (an icon), the count of pictures,
  // then one 16-byte entry each; the first entry's size and offset.
  constexpr qsizetype kEntry = 6;
  if (file.size() < kEntry + 16 || U16(file, 0) != 0 || U16(file, 2) != 1 ||
      U16(file, 4) < 1)
    return {};
  const quint32 size = U32(file, kEntry + 8);
  const quint32 offset = U32(file, kEntry + 12);
  if (offset > quint32(file.size()) || size > quint32(file.size()) - offset)
    return {};
  const QByteArrayView dib = file.sliced(offset, size);
  if (dib.size() < 40)
    return {};
  // The header's height counts the picture and its mask.
  const int rows = std::abs(qFromLittleEndian<qint32>(dib.data() + 8)) / 2;
  qsizetype maskAt = 0;
  const QImage colour = ReadDib(dib, -1, rows, &maskAt);
  if (colour.isNull())
    return {};

  // One bit a pixel, rows bottom-up and padded to four bytes.
  const int width = colour.width();
  const qsizetype stride = (width + 31) / 32 * 4;
  if (maskAt + stride * rows > dib.size())
    return {};
  QImage image = colour.convertToFormat(QImage::Format_ARGB32);
  const auto *mask = reinterpret_cast<const uchar *>(dib.data()) + maskAt;
  for (int y = 0; y < rows; ++y) {
    const uchar *in = mask + stride * (rows - 1 - y);
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      if (in[x / 8] & (0x80 >> (x % 8)))
        out[x] = qRgba(0, 0, 0, 0);
  }
  return image;
}

QIcon LoadApplicationIcon(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QIcon();
  const QImage image = ReadIcon(file.readAll());
  if (image.isNull())
    return QIcon();
  return QIcon(QPixmap::fromImage(image));
}
