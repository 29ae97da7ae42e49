// The application-wide look of the viewer, set once before the window is made:
// the style, the font and Qt's own Turkish texts.
#pragma once

class QApplication;

// Installs HalvoraStyle, the font list Tahoma, DejaVu Sans Condensed, DejaVu
// Sans at 8 points, and Qt's Turkish translation (Evet, Hayır, Tamam on its
// buttons). A missing translation file leaves Qt's English texts; nothing fails.
void PrepareApplication(QApplication& application);
