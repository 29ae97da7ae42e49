// The picture files the viewer offers to open: the patterns of its open
// dialog, the choice of one file among files and folders dropped on the
// window, and the test that keeps every save off the picture opened.
//
// Contents:
//   PicturePatterns, IsPictureFileName   the open dialog's patterns
//   ChooseDroppedPicture                 the file to open for a drop
//   IsSameFile                           the test every save makes
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// "*.gif", "*.png", ... : the dialog's patterns one by one, as Qt matches them.
const QStringList& PicturePatterns();

// True when the name ends in one of the patterns' extensions (any case).
bool IsPictureFileName(const QString& fileName);

// The file to open for a drop: one file as it is (its content decides);
// one folder: its first picture file in name order; several: the first of
// them that is a picture file. Empty when there is none, or for anything but
// local files and folders.
QString ChooseDroppedPicture(const QList<QUrl>& dropped);

// True when both name the same existing file (a link and its target, two
// spellings of one path); false when the second is empty or either is
// missing. Every save refuses a path that is the opened picture.
bool IsSameFile(const QString& first, const QString& second);
