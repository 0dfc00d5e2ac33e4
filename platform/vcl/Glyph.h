// Button glyphs: a bitmap holding one or more images side by side, whose
// bottom-left pixel gives the colour drawn as transparent.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// The image a button shows: the first of numGlyphs images of equal width,
// or the second when !enabled and the bitmap has one; with a single image a
// disabled button gets a greyed copy of it. Every pixel of the bitmap's
// bottom-left colour becomes transparent.
QPixmap GlyphPixmap(const QImage &bitmap, int numGlyphs, bool enabled);

// GlyphPixmap of a bitmap file or resource; a null pixmap if it can't be read.
QPixmap LoadGlyph(const QString &path, int numGlyphs = 1, bool enabled = true);

// The program's icon (resource ":/MAINICON.ico").
QIcon ApplicationIcon();
