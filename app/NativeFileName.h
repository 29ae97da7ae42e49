// NativeFileName: the file system's own bytes for a file name the viewer
// holds as text.
//
// Qt hands file names over as text: a name whose bytes are not valid UTF-8
// (written by another system, or under another locale) reaches the viewer
// with each invalid byte as U+FFFD, and encoding that text again names
// another file, or none. Such a name is found again by its folder's entries:
// the one entry whose name reads as the same text.
#pragma once

#include <QString>
#include <string>

// The bytes of the file `name` names: its UTF-8 encoding when a file of
// that name exists or the name holds no U+FFFD; otherwise the one entry of
// its folder whose name decodes to the same text (the UTF-8 encoding again
// when there is none or several, so the load says the file is not found).
std::string NativeFileName(const QString& name);
