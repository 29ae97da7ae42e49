// Orvo::Count::NameText: a file name (any bytes but NUL) as the text of a
// record, so that every name survives every output.
//
//   Readable  valid UTF-8 is kept; each byte that does not belong to a valid
//             sequence becomes the four characters \xHH (upper-case hex).
//   Escaped   the plain output's field: backslash, tab, line feed and
//             carriage return become \\, \t, \n, \r (as linear TSV writes
//             them), then invalid bytes as in Readable. Reversible: a
//             backslash in the result always starts an escape.
//   CsvField  Readable text as an RFC 4180 field: quoted, with quotes
//             doubled, when it holds a comma, a quote, CR or LF.
// FoldLines turns a message into one line: each run of line feeds and
// carriage returns becomes "; ".
#pragma once

#include <string>
#include <string_view>

namespace Orvo::Count::NameText {

std::string Readable(std::string_view name);
std::string Escaped(std::string_view name);
std::string CsvField(std::string_view name);
std::string FoldLines(std::string_view text);

}  // namespace Orvo::Count::NameText
