// Button glyphs: a bitmap holding one or more images side by side, whose
// bottom-left pixel gives the colour drawn as transparent.
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QPixmap>
#include <QString>

// The picture of a Windows bitmap file, decoded here: Qt's own image reader
// would load and ask every image-format plugin first. Uncompressed 1, 4, 8,
// 24 and 32 bits per pixel; a null image for anything else or a file cut
// short.
QImage ReadBitmap(QByteArrayView file);

// The picture of a device-independent bitmap whose info header begins dib,
// as a bitmap file holds it after its file header and an icon for each of
// its images. pixelsAt: where the pixel rows begin, counted from the start
// of dib, or -1 for right after the palette. rows: the picture's height, or
// 0 for the header's (an icon's header counts its mask rows too). end, if
// given, gets where the pixel rows end (an icon's mask follows them).
QImage ReadDib(QByteArrayView dib, qsizetype pixelsAt, int rows,
               qsizetype *end = nullptr);

// The image a button shows: the first of numGlyphs images of equal width,
// or the second when !enabled and the bitmap has one; with a single image a
// disabled button gets a greyed copy of it. Every pixel of the bitmap's
// bottom-left colour becomes transparent.
QPixmap GlyphPixmap(const QImage &bitmap, int numGlyphs, bool enabled);

// GlyphPixmap of a bitmap file or resource; a null pixmap if it can't be read.
QPixmap LoadGlyph(const QString &path, int numGlyphs = 1, bool enabled = true);
