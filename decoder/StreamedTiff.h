// Orvo::Decoder::StreamedTiff: a TIFF read a row at a time for the streamed
// count, strips or tiles, through the TIFF library over pread, inside the
// decoding process and under its confinement.
//
// Read are single-image files of 8-bit samples, interleaved: RGB, RGB with
// an unassociated (or unnamed) alpha, and grey with black as 0; and bilevel
// strips of either photometric kind. Every strip or tile must lie inside the
// file before the first row (Incomplete otherwise). Anything else is answered
// NotStreamable before any row (JPEG-compressed and YCbCr pictures, planes
// apart, palettes, more than 8 bits a sample, several images), so that the
// whole-picture decoder reads it instead, with the pixels it always gave.
// Memory: one row of tiles (or one strip's worth of the library's own
// buffer), never the picture.
#pragma once

#include <string>

#include "decoder/StreamedReader.h"
#include "loader/DecodeProtocol.h"

namespace Orvo::Decoder::StreamedTiff {

// The file at descriptor fd as rows, each width * 4 bytes (blue, green,
// red, alpha), the top row first. The reply's stage: Decoded after every
// row, NotStreamable before any, or why it stopped.
Loader::DecodeProtocol::Reply Read(Loader::DecodeProtocol::Reply reply, int fd,
                                   const StreamedReader::SizeAnnouncer& announce,
                                   const StreamedReader::RowWriter& writer);

}  // namespace Orvo::Decoder::StreamedTiff
