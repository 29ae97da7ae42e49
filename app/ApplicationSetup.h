// The application-wide look of the viewer, set once before the window is made:
// the style, the font and the language of the texts.
#pragma once

#include "app/ViewerLanguage.h"

class QApplication;

// Installs HalvoraStyle, the font list Tahoma, DejaVu Sans Condensed, DejaVu
// Sans at 8 points, and the translations of language (UseLanguage): in
// Turkish, Qt's own Turkish texts (Evet, Hayır, Tamam on its buttons). A
// missing Qt translation leaves Qt's English texts; nothing fails.
void PrepareApplication(QApplication& application,
                        ViewerLanguage language = ViewerLanguage::Turkish);
