// The command line of halvora-count: one loop over the arguments, which reads
// file names, then the flags, then the options that take a value ("--name
// VALUE" or "--name=VALUE", each read by its own branch), and afterwards the
// checks that span several options.
#include "cli/CountOptions.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "zones/GapBridges.h"

namespace Orvo::Count {

namespace {

// Reads a decimal number without sign, blanks or suffix, up to limit.
bool ParseNumber(std::string_view text, std::uint64_t limit, std::uint64_t& value) {
    // The empty test has to come first, since front() on an empty view is undefined. Past this
    // point the text starts with a digit, so "+5", "-5" and " 5" are all refused here.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    // A string_view need not end in a zero byte, so the end is passed along; it also serves below
    // to tell whether the whole text was used.
    const char* end = text.data() + text.size();
    // from_chars stops at the first character that is not a digit and reports a number too large
    // for 64 bits as an error instead of wrapping it.
    auto [stop, code] = std::from_chars(text.data(), end, value);
    // All three conditions are needed: "12x" parses as 12 but stops before the end, and 300 under
    // a limit of 254 parses in full and fails only the last test. In that last case value already
    // holds 300, so a caller must not use value when the result is false. There is no lower bound
    // here: callers that cannot take 0 test for it themselves.
    return code == std::errc() && stop == end && value <= limit;
}

// More files at once than this gains nothing and only takes memory.
constexpr std::uint64_t MaxJobs = 256;

// The format a file name asks for by its extension (any case).
std::optional<CountOptions::PolygonFormat> PolygonFormatOf(std::string_view name) {
    // Only the last dot and the last slash matter: the extension belongs to the final part of the
    // path, not to a folder on the way to it.
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    // A dot before the last slash is part of a folder's name: in "maps.v2/zones" the dot is at 4
    // and the slash at 7, so the file has no extension. A name without a slash skips that
    // comparison, as npos is no position to compare with.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::nullopt;
    }
    // A name ending in a dot gives an empty extension, which matches neither format below and so
    // ends as nullopt.
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) {
        // Lower-cases A to Z by arithmetic, independent of the locale; other bytes pass unchanged.
        // "zones.SVG" is thus read as svg. The sum is an int, hence the cast back to char.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (extension == "geojson") {
        return CountOptions::PolygonFormat::GeoJson;
    }
    if (extension == "svg") {
        return CountOptions::PolygonFormat::Svg;
    }
    // No default format is assumed: Parse turns this into a usage error that quotes the name.
    return std::nullopt;
}

// One message for both spellings of the option, -jN and the form with a separate value, which
// Parse reads in two different places. The value is quoted as the user typed it, without the
// option's name.
std::string JobsError(std::string_view value) {
    return "-j needs a whole number of files at once from 1 to " + std::to_string(MaxJobs) +
           ", not '" + std::string(value) + "'";
}

}  // namespace

// Reads the arguments from left to right and stops at the first one that decides the outcome.
// error is set only together with UsageError, and options may then be half filled, so it is to be
// used only after Run. Rules that depend on how many files there are wait for CheckInputs, because
// a "-" among the files may still stand for many names.
CountOptions::Action CountOptions::Parse(int argc, const char* const* argv, CountOptions& options,
                                         std::string& error) {
    // Several tests below read options itself (streaming, polygons, closeGaps) to learn what was
    // given so far, so they must start from the defaults and not from what an earlier call left.
    options = CountOptions();
    bool onlyFiles = false;
    // These flags let a second use of an option that names an output be refused instead of
    // silently dropping the first name. The options without such a flag that take a setting
    // (--seed, --jobs, --colours, --black-threshold, --close-gaps, --max-memory) may be repeated,
    // and the last one holds.
    bool seenOutput = false;
    bool seenOutputDir = false;
    bool seenStats = false;
    bool seenAdjacency = false;
    bool seenLabels = false;
    bool seenBridges = false;
    // Starts at 1 to pass over the program's name. The body moves i on once more when an option
    // takes its value from the next argument.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Tested before every option, so that after "--" even "--json" is a file name. A lone "-"
        // is kept in the list as it is, at its place, for ExpandStandardInput to replace later.
        if (onlyFiles || argument == "-" || !argument.starts_with("-")) {
            options.files.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            // The "--" itself is not stored. A second one is, as a file name, because the test
            // above then comes first.
            onlyFiles = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            // Returns without the checks after the loop, so --help works with no input file. A
            // usage error further left on the line still wins, since it was met first.
            return Action::Help;
        }
        if (argument == "--version") {
            return Action::Version;
        }
        if (argument == "--json") {
            options.json = true;
            continue;
        }
        if (argument == "--check") {
            options.check = true;
            continue;
        }
        // Giving the same flag twice is harmless; only the opposite one is refused. Whether
        // --stream fits the other options is tested after the loop, when all of them are known.
        if (argument == "--stream" || argument == "--no-stream") {
            const auto wanted = argument == "--stream" ? Streaming::Always : Streaming::Never;
            if (options.streaming != Streaming::Auto && options.streaming != wanted) {
                error = "--stream and --no-stream exclude each other";
                return Action::UsageError;
            }
            options.streaming = wanted;
            continue;
        }
        if (argument == "--seamless") {
            // That --polygons is given too can be tested only after the loop, as it may come later
            // on the line.
            options.seamless = true;
            continue;
        }
        // -jN as well as -j N.
        if (argument.starts_with("-j") && argument.size() > 2) {
            // "-j8" leaves "8" after the two letters. A bare "-j" is too short for this branch and
            // goes on to the options that take a value.
            std::uint64_t jobs = 0;
            // ParseNumber checks the upper limit only, so 0 files at once is refused separately.
            if (!ParseNumber(argument.substr(2), MaxJobs, jobs) || jobs == 0) {
                error = JobsError(argument.substr(2));
                return Action::UsageError;
            }
            // Nothing is lost in the cast, since jobs is at most MaxJobs here.
            options.jobs = static_cast<unsigned int>(jobs);
            continue;
        }
        // The options with a value: "--name VALUE" or "--name=VALUE".
        std::string_view name = argument;
        // An empty value and a missing one are different things: "--output=" has a value, the
        // empty text, and must be refused as such instead of taking the next argument. hasValue
        // keeps the two apart.
        std::string_view value;
        bool hasValue = false;
        // Splits at the first equals sign, so a value may contain more of them: "--output=a=b.png"
        // gives the name --output and the value a=b.png.
        if (auto equals = argument.find('='); equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        // Tested before a value is fetched, so that an unknown option is reported as unknown and
        // not as lacking a value. This list and the chain of branches below must be kept together:
        // the chain ends in a plain else for --max-memory, so a name added here without a branch
        // of its own would be read as a number of megabytes.
        bool known = name == "--output" || name == "-o" || name == "--output-dir" ||
                     name == "--stats" || name == "--seed" || name == "--max-memory" ||
                     name == "--adjacency" || name == "--labels" || name == "--colours" ||
                     name == "--black-threshold" || name == "--jobs" || name == "-j" ||
                     name == "--close-gaps" || name == "--bridges" || name == "--polygons";
        if (!known) {
            // Quotes the whole argument, value included. A flag written with a value, such as
            // "--json=1", also ends here, because the flags above match only their exact text.
            error = "unknown option " + std::string(argument);
            return Action::UsageError;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return Action::UsageError;
            }
            // Advancing i keeps the loop from reading the value again as an argument. The value is
            // taken whatever it looks like, so one that starts with "-" is not mistaken for an
            // option.
            value = argv[++i];
        }
        if (name == "--output" || name == "-o") {
            // One test covers both mistakes, and the flag then picks the message. When both apply,
            // the repetition is the one reported.
            if (seenOutput || value.empty()) {
                error = seenOutput ? "--output given twice" : "--output needs a file name";
                return Action::UsageError;
            }
            seenOutput = true;
            options.output = value;
        } else if (name == "--output-dir") {
            if (seenOutputDir || value.empty()) {
                error = seenOutputDir ? "--output-dir given twice" : "--output-dir needs a folder";
                return Action::UsageError;
            }
            seenOutputDir = true;
            options.outputDir = value;
        } else if (name == "--stats") {
            if (seenStats || value.empty()) {
                error = seenStats ? "--stats given twice" : "--stats needs a file name";
                return Action::UsageError;
            }
            seenStats = true;
            options.stats = value;
        } else if (name == "--adjacency" || name == "--labels") {
            // One branch serves two options: the reference picks the flag to test and set, and the
            // name picks the field further down, so each of the two can still be given once.
            bool& seen = name == "--adjacency" ? seenAdjacency : seenLabels;
            if (seen || value.empty()) {
                error = std::string(name) + (seen ? " given twice" : " needs a file name");
                return Action::UsageError;
            }
            seen = true;
            (name == "--adjacency" ? options.adjacency : options.labels) = value;
        } else if (name == "--bridges") {
            if (seenBridges || value.empty()) {
                error = seenBridges ? "--bridges given twice" : "--bridges needs a file name";
                return Action::UsageError;
            }
            seenBridges = true;
            options.bridges = value;
        } else if (name == "--close-gaps") {
            std::uint64_t gap = 0;
            // 0 is accepted and means that no gaps are closed. Since the last use holds,
            // "--close-gaps 3 --close-gaps 0" ends with 0, and --bridges is then refused after the
            // loop.
            if (!ParseNumber(value, std::uint64_t(Tessel::GapBridges::MaxWidth), gap)) {
                error = "--close-gaps needs a gap width in pixels from 0 to " +
                        std::to_string(Tessel::GapBridges::MaxWidth) + ", not '" +
                        std::string(value) + "'";
                return Action::UsageError;
            }
            options.closeGaps = static_cast<std::int32_t>(gap);
        } else if (name == "--polygons") {
            // No separate flag is needed here: an empty value is refused, so a field that is not
            // empty shows that the option was already given.
            if (!options.polygons.empty() || value.empty()) {
                error = !options.polygons.empty() ? "--polygons given twice"
                                                  : "--polygons needs a file name";
                return Action::UsageError;
            }
            // The format is settled while the arguments are read, so a wrong extension stops the
            // run before any picture is loaded.
            const std::optional<PolygonFormat> format = PolygonFormatOf(value);
            if (!format) {
                error =
                    "--polygons writes .geojson or .svg files, not '" + std::string(value) + "'";
                return Action::UsageError;
            }
            options.polygons = value;
            // Set together with the name, so whenever polygons is not empty polygonFormat belongs
            // to it.
            options.polygonFormat = *format;
        } else if (name == "--colours") {
            if (value == "random") {
                options.colours = Colouring::Random;
            } else if (value == "distinct") {
                options.colours = Colouring::Distinct;
            } else {
                error = "--colours takes random or distinct, not '" + std::string(value) + "'";
                return Action::UsageError;
            }
        } else if (name == "--black-threshold") {
            std::uint64_t threshold = 0;
            if (value == "auto") {
                // The automatic rule and a fixed threshold replace each other, and each branch
                // sets both fields so that the last use holds in full. "--black-threshold 40
                // --black-threshold auto" ends with the automatic rule and a threshold of 0, with
                // nothing left of the 40.
                options.automaticBorders = true;
                options.blackThreshold = 0;
            } else if (!ParseNumber(value, 254, threshold)) {
                // The limit is 254 because a colour component is at most 255: with 255 every pixel
                // would be a border and no zone could be left.
                error = "--black-threshold needs auto or a whole number from 0 to 254, not '" +
                        std::string(value) + "'";
                return Action::UsageError;
            } else {
                options.automaticBorders = false;
                options.blackThreshold = static_cast<std::uint8_t>(threshold);
            }
        } else if (name == "--jobs" || name == "-j") {
            std::uint64_t jobs = 0;
            // Same rule as for -jN above: 1 to MaxJobs, with 0 refused on its own because
            // ParseNumber knows only the upper limit.
            if (!ParseNumber(value, MaxJobs, jobs) || jobs == 0) {
                error = JobsError(value);
                return Action::UsageError;
            }
            options.jobs = static_cast<unsigned int>(jobs);
        } else if (name == "--seed") {
            std::uint64_t seed = 0;
            // The limit makes the cast below exact: 4294967296 is refused instead of wrapping
            // round to 0. 0 itself is a valid seed.
            if (!ParseNumber(value, std::numeric_limits<std::uint32_t>::max(), seed)) {
                error = "--seed needs a whole number from 0 to 4294967295, not '" +
                        std::string(value) + "'";
                return Action::UsageError;
            }
            options.seed = static_cast<std::uint32_t>(seed);
        } else {
            // Reached for --max-memory alone, as every other name accepted above has its own
            // branch.
            std::uint64_t megabytes = 0;
            // With at most 2^40 megabytes, the same amount in bytes is at most 2^60 and still fits
            // in 64 bits. 0 is refused, as no picture could be counted within it.
            if (!ParseNumber(value, std::uint64_t{1} << 40, megabytes) || megabytes == 0) {
                error = "--max-memory needs a positive number of megabytes, not '" +
                        std::string(value) + "'";
                return Action::UsageError;
            }
            options.maxMemoryMb = megabytes;
        }
    }
    // The checks from here on compare options with each other and run after the loop, so the order
    // on the command line does not matter. The first that fails gives the message.
    if (options.seamless && options.polygons.empty()) {
        error = "--seamless needs --polygons";
        return Action::UsageError;
    }
    if (seenOutput && seenOutputDir) {
        error = "--output and --output-dir exclude each other";
        return Action::UsageError;
    }
    // Asks RowsSuffice and not OutputsAllowStreaming: --stream together with --labels, --polygons
    // or distinct colours is allowed, since those can be made from the zones' runs. Only a count
    // that itself needs the whole picture is refused.
    if (options.streaming == Streaming::Always && !options.RowsSuffice()) {
        error =
            "--stream reads a row at a time; --black-threshold auto and --close-gaps need "
            "the whole picture";
        return Action::UsageError;
    }
    // Looks at the width and not at whether the option was given, so "--close-gaps 0" is refused
    // here as well: without closed gaps there are no bridges to list.
    if (seenBridges && options.closeGaps == 0) {
        error = "--bridges needs --close-gaps";
        return Action::UsageError;
    }
    // A "-" counts as a file here, even though standard input may turn out to hold no names.
    // CheckInputs repeats the test for that case.
    if (options.files.empty()) {
        error = "no input file (give one or more files, or - to read their names from stdin)";
        return Action::UsageError;
    }
    return Action::Run;
}

// Tells whether the outputs asked for can do without the zones' runs, while RowsSuffice is about
// the count alone. Neither implies the other: the automatic rule with --stats alone passes here
// but not there, and --labels under the exact rule passes there but not here. output and outputDir
// are not looked at.
bool CountOptions::OutputsAllowStreaming() const {
    // Distinct colours need the adjacency of narrowed lines: the whole
    // picture. The processed picture is made from a second reading, which
    // the automatic rule (its borders found over a window of rows) does not
    // allow: under that rule only a count without a picture or adjacency
    // streams. Otherwise the adjacency is exported from the rows as they
    // pass.
    return labels.empty() && (adjacency.empty() || !automaticBorders) &&
           colours == Colouring::Random && closeGaps == 0 && polygons.empty();
}

// True under the exact rule and under a fixed threshold, since both judge a pixel by its own
// colour. Parse uses this to refuse --stream, so a new option whose count looks beyond the single
// row must be added here.
bool CountOptions::RowsSuffice() const {
    // The automatic rule decides a pixel from its neighbours on every side,
    // and the gaps are bridged between lines many rows apart.
    return !automaticBorders && closeGaps == 0;
}

// Returns the first problem as a message, or an empty string when there is none. It belongs after
// ExpandStandardInput, because the rules count real names: a lone "-" is one entry before the
// expansion and may be none or a hundred after it.
std::string CountOptions::CheckInputs() const {
    if (files.empty()) {
        return "no input file";
    }
    // A single output path cannot hold the pictures of several inputs. The same goes for --labels
    // and --polygons below, whereas --stats, --adjacency and --bridges collect the rows of all
    // inputs in one CSV and need no such limit.
    if (!output.empty() && files.size() != 1) {
        return "--output takes one input file; use --output-dir for several";
    }
    if (!labels.empty() && files.size() != 1) {
        return "--labels takes one input file";
    }
    if (!polygons.empty() && files.size() != 1) {
        return "--polygons takes one input file";
    }
    return {};
}

// Puts the names read from input where the first "-" stood, keeping the order, which is also the
// order of the records and CSV rows. With the files a, -, b and the lines x and y, the result is
// a, x, y, b. A line that is itself "-" is taken as a name and not expanded again.
void CountOptions::ExpandStandardInput(std::istream& input) {
    std::vector<std::string> expanded;
    bool listRead = false;
    for (std::string& file : files) {
        if (file != "-") {
            // Moving is fine because the old list is not read again; it is replaced as a whole at
            // the end.
            expanded.push_back(std::move(file));
            continue;
        }
        if (listRead) {
            continue;  // standard input is read once
        }
        listRead = true;
        // A last line without a line feed still counts. Reusing line after it was moved from is
        // fine, since getline empties it before reading.
        for (std::string line; std::getline(input, line);) {
            // Lists written with CR LF line ends keep the carriage return after getline, and it
            // would otherwise become part of the name. Only one is removed, and blanks stay, as
            // they may belong to a name.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Tested after the carriage return is gone, so an empty line is skipped in lists with
            // either kind of line end.
            if (!line.empty()) {
                expanded.push_back(std::move(line));
            }
        }
    }
    files = std::move(expanded);
}

// The text is a raw string: backslashes such as \t appear as typed, and a closing parenthesis
// followed directly by a double quote would end it early. Its figures are written by hand and must
// follow the code when that changes: 254 for the threshold, 4294967295 for the seed, 16 for
// GapBridges::MaxWidth, and 268 million pixels for CountJob::RunsPixelLimit, which is 2^28 or
// 268435456.
std::string CountOptions::HelpText() {
    return R"(Usage: halvora-count [OPTIONS] FILE...

Counts the zones of zone maps: pictures whose black pixels (red, green and
blue all 0) draw the borders between zones. Each file is loaded as the viewer
loads it, its zones (4-connected regions of pixels that are not black) are
found and numbered in the order the viewer finds them, and each is painted in
its own colour: with the same --seed, the picture and the statistics are
those the viewer's map gives. One line per file goes to standard output:

    FILE<TAB>ZONES

In FILE a backslash, a tab, a line feed and a carriage return are written
as \\, \t, \n and \r, so every record is one line with one tab (as linear
TSV writes fields); a byte of the name that is not UTF-8 is written as \xHH.
Names are opened exactly as given, byte for byte. Several files are counted
at once (-j); the lines come in input order all the same.

A file that cannot be counted gets one line on standard error per message:
"FILE: caption: message" (FILE escaped as above, the message's own line
breaks written as "; "), and the next file is counted. On a terminal,
standard error also shows how many files are done and which one is being
counted; the line disappears when the run ends.

Outputs are checked before anything is read: no output may be an input or
another output (the same file under any name or link), or the run stops
with exit status 2. Each output is written to a temporary file beside it and
put in place only when complete: a write that fails (disk full, no
permission, ...) leaves no partial file, keeps the file that was there, and
fails the input with the reason.

Options:
  -                   read further file names from standard input, one per line
  --json              one JSON object per file instead: file, width, height,
                      zones, border_rule (exact, threshold or auto),
                      black_threshold, the verdict (doubtful: true or false,
                      doubts: [{"reason": ..., "figure": ...}], reasons
                      near_black_pixels, line_ends, specks, largest_zone),
                      the diagnosis (near_black_pixels, one_cell_zones,
                      edge_zones, largest_zone, largest_zone_cells,
                      largest_zone_share, suggested_black_threshold: 32 when
                      the count is doubtful under the exact rule and clean
                      under 32, else null), load_ms, count_ms, colour_ms
                      (and adjacency_ms, write_ms and output, labels_ms,
                      polygons_ms, stats_ms as the options ask), bridges
                      with --close-gaps; a failed file gives
                      {"file": ..., "error": ...}
  --check             after each file's line, a second one with the
                      verdict and the diagnosis in words: "FILE<TAB>check:
                      count may be wrong: ...; ..." or "FILE<TAB>check:
                      count looks right; ..." (with --close-gaps the
                      gaps closed, then near-black
                      pixels that are not borders, which make lines leak,
                      one-cell zones, zones touching the edge, the largest
                      zone and its share of the picture)
  -o, --output PATH   write the processed map (each zone in its colour, the
                      borders black, full size) as a PNG file to PATH;
                      one input file only; a device such as /dev/null is
                      written in place
  --output-dir DIR    write the processed map of every input into DIR as
                      NAME.zones.png; a name that would overwrite an input or
                      an earlier output of the same run gets -2, -3, ... added
  --stats PATH.csv    write one CSV row per zone of every input, in input and
                      counting order: file, zone, first cell x and y, area in
                      cells, bounding box (min x, min y, max x, max y) and
                      colour (r, g, b); the file is quoted as RFC 4180 asks
                      (a byte that is not UTF-8 as \xHH). The lines of
                      standard output follow once the CSV is in place; if it
                      cannot be written, every file fails with the reason
  --adjacency PATH.csv
                      write one CSV row per pair of neighbouring zones of
                      every input: file, zone, neighbour (zone < neighbour)
                      and border_cells, the length of their shared border
                      (border pixels that have both among their eight
                      neighbours); in input order, then by zone and
                      neighbour; written and reported like --stats
  --labels PATH.tif   write the zone of every pixel as a TIFF image of 32-bit
                      unsigned samples (0 border, zones 1, 2, ... in counting
                      order); one input file only
  --polygons PATH.geojson|PATH.svg
                      write every zone's outline along the pixel edges
                      (corners as coordinates: x right, y down, 0,0 the
                      picture's top-left corner; holes as inner rings;
                      outer rings counter-clockwise in the numbers, holes
                      clockwise; only turns as vertices). .geojson: a
                      feature collection (RFC 7946 structure), one feature
                      per zone with properties zone (the number of --stats
                      and --labels), cells and colour (#rrggbb) and its
                      bounding box. .svg: one path per zone in its colour
                      on a black ground, the picture's size, drawn like the
                      processed map. One input file only
  --seamless          with --polygons: give every border pixel to the zone
                      nearest to it (steps left, right, up or down through
                      border pixels; of zones equally near, the one counted
                      first), so that the outlines tile the picture; each
                      border two zones share is written in both with the
                      same vertices (a vertex also where three zones meet)
  --colours random|distinct
                      random (the default): the program's colours, three
                      random bytes per zone, as in the viewer; two
                      neighbours may look alike and a zone may come out
                      near black. distinct: neighbouring zones never share
                      a colour and every colour is light, from a fixed
                      palette (the same map always gets the same colours)
  --seed N            seed the random colours with N (0 to 4294967295) so
                      that the same map gives the same colours every time;
                      without it they come from the clock, as in the viewer
  --black-threshold N a pixel whose red, green and blue are all at most N
                      (0 to 254) is a border: for maps saved as JPEG or drawn
                      with smoothed lines, whose borders are dark but not
                      black. 0, the default, is the exact rule
  --black-threshold auto
                      borders are the pixels darker than what lies on both
                      sides of them (lines of one to three pixels) and
                      every pixel at most 32: for JPEG-saved, scanned or
                      smoothed maps; a map drawn in exact black counts as
                      under the exact rule
  --close-gaps N      before counting, close gaps of 1 to N pixels (at most
                      16) in border lines: a line that stops in the open is
                      joined to the nearest line, line end or picture edge
                      ahead of it within N pixels by a straight bridge one
                      pixel wide (two ends facing each other by one bridge),
                      never back into its own line; a line that ends with no
                      border ahead (a spoke) is left alone. Only the bridges'
                      pixels change. Bridges are drawn in magenta (255, 0,
                      255) in the processed map. Off (0) by default. A line
                      end left open that faces a border across a wider gap
                      makes the count doubtful
  --bridges PATH.csv  with --close-gaps, write one CSV row per bridge of every
                      input: file, x1, y1, x2, y2 (its first and last pixel),
                      zone_a, zone_b (the zones on its two sides, as counted
                      with the bridges; 0 for a side without one); written
                      and reported like --stats
  -j, --jobs N        count N files at once (default: the number of
                      processors); -j 1 counts them one by one. Files that
                      would together need more memory than one file may
                      have (--max-memory) wait for each other
  --max-memory MB     refuse, before decoding it, a picture whose counting
                      would need more than MB megabytes; the default is the
                      memory the machine has free
  --stream            read each picture a row at a time, never holding it
                      whole (the default where it can be done). For the
                      count, its verdict, --json, --check, --stats
                      (random colours) and --adjacency memory grows with
                      the picture's width and the zones open at once (and
                      the adjacency's pairs), not with its size, so a map
                      of any size is counted; --output and --output-dir
                      alone (random colours) are written from a second
                      reading of the file, numbered as it is read again;
                      --labels, --polygons and --colours distinct, and
                      the picture with them, are made from the zones'
                      runs (12 bytes a run) instead of the picture (4
                      bytes a pixel). For PNG (not interlaced, up to 8
                      bits per sample), BMP (24 or 32 bits,
                      uncompressed), binary PBM, PGM and PPM, TGA
                      (uncompressed, 24 or 32 bits or 8 grey) and TIFF
                      (strips or tiles, 8-bit RGB, RGBA or grey, or
                      bilevel strips; not JPEG-compressed); other files
                      are decoded whole.
                      With --black-threshold auto or --close-gaps (which
                      need the whole picture) it is a usage error
  --no-stream         decode every picture whole first (the in-memory path,
                      limited by memory)
  --                  everything after this is a file name
  -h, --help          show this text
  --version           show the version

Which path runs: a picture is streamed (see --stream) when its format can be
read a row at a time and neither --black-threshold auto nor --close-gaps is
given, and decoded whole otherwise. Without --stream, the processed picture
alone comes from the zones' runs up to 268 million pixels (one reading) and
from a second reading above that, or when the runs would not fit the memory.
All give the same counts, verdicts, diagnosis, CSV rows and files. In JSON, a
streamed file's load_ms holds decoding and counting together (they overlap),
count_ms what remains after the last row, and write_ms the second reading.
Every count is judged: a count that may be wrong (dark pixels not taken as
borders, lines that end in the open, specks, one zone holding most of a
blurred map) is reported as doubtful by --check and --json, and without them
by a line on standard error, "FILE: count may be wrong: ...".

Exit status: 0 when every file was counted, 1 when any file failed,
2 for a usage error.

Examples:
  halvora-count map.png
  halvora-count --json --output-dir out/ maps/*.png
  halvora-count --seed 7 --output map.zones.png --stats map.csv map.png
  halvora-count --check --black-threshold auto scan.jpg
  halvora-count --close-gaps 3 --bridges bridges.csv -o map.zones.png map.png
  halvora-count --colours distinct --adjacency graph.csv -o map.zones.png map.png
  halvora-count --seed 7 --polygons zones.geojson map.png
  halvora-count --seamless --polygons tiles.svg map.png
  find maps -name '*.bmp' | halvora-count -j 2 -
)";
}

}  // namespace Orvo::Count
