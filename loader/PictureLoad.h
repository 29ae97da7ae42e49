// Orvo::Loader::PictureLoad: the load of a picture file for a caller that
// needs no image (the count tool), with the same steps, checks and boxes as
// the viewer's image load (graphics/Image.h), which uses its first steps too.
//
// Every failure is shown in one box under the caption "Resim Yükleme Hatası"
// (LoadTexts::CaptionLoad), its text chosen by LoadOutcome.
#pragma once

#include <string>

#include "loader/DecodedPicture.h"
#include "loader/DecoderClient.h"
#include "loader/LoadOutcome.h"

namespace Orvo::Loader {

class PictureLoad {
public:
    // Steps 1 and 2 of a load (a name given, something at the path), then
    // the decoding: the decoder's answer whatever its outcome; `ending` says
    // how it ended, the steps before it included. Throws the box's exception
    // for the first two steps (the caller's handler shows it).
    static DecodedPicture Decode(const std::string& path, LoadEnding& ending);

    // Loads the file at `path` (the file system's bytes) and lends the
    // decoded pixels (width * height * 4 bytes, top row first; blue, green,
    // red, alpha) mapped read-only from the decoding process's memory file,
    // until the answer is destroyed: no copy. Every failure is shown in its
    // box; the answer then is not Loaded and holds no pixels.
    static DecodedPicture LoadMapped(const std::string& path);

    // Loads the file at `path` a row at a time (DecoderClient::DecodeRows).
    // Answers NotStreamed, having shown nothing, when the file is not one to
    // stream (LoadMapped then loads it and says what is wrong with it); any
    // other failure is shown in the box LoadMapped would show. The receiver's
    // exceptions pass through unshown.
    static LoadOutcome LoadRows(const std::string& path,
                                const DecoderClient::RowReceiver& receiver);

    // Throws the box's exception for a load that ended as `outcome`.
    [[noreturn]] static void Fail(const LoadOutcome& outcome);
};

}  // namespace Orvo::Loader
