// The application icon: a Windows icon file, which the program names at
// start-up, read here rather than by Qt's image-format plugins.
#pragma once

#include <QByteArrayView>
#include <QIcon>
#include <QImage>
#include <QString>

// The first picture of an icon file, with the pixels its mask sets
// transparent; pictures as ReadDib reads them. A null image for anything
// else or a file cut short.
QImage ReadIcon(QByteArrayView file);

// The icon of an icon file or resource; a null icon if it can't be read.
QIcon LoadApplicationIcon(const QString &path);
