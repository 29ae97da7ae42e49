// The picture files the viewer offers to open: the patterns of its open
// dialog, and the choice of one file among files and folders dropped on the
// window.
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
