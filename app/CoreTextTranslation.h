// CoreTextTranslation: the texts of the layers without Qt (the loader, the
// map, the raster, the system reasons), translated where they reach the
// window: in the message boxes.
//
// Those layers compose their messages from fixed pieces, numbers and system
// texts, and never put a file's name in them. Each piece is listed here with
// a translation context (CoreTexts), so the translation file holds it; a
// message shown in another language than Turkish has each piece it contains
// replaced by its translation, longest pieces first. Numbers and the raw
// system texts between the pieces stay as they are.
//
// Contents:
//   CoreText, CoreTexts   the pieces of the core's messages
//   TranslateCoreText     a message in the viewer's language
#pragma once

#include <QString>
#include <string>
#include <vector>

struct CoreText {
    std::u16string source;  // the piece as the layer writes it
    const char* text;       // the same text, marked for the translation file
};

// Every piece, longest first.
const std::vector<CoreText>& CoreTexts();

// text in the current language (ViewerLanguage.h): unchanged in Turkish.
QString TranslateCoreText(const QString& text);
