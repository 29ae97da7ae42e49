// Orvo::Count::CountOptions: the command line of halvora-count.
//
// Parse reads the arguments once, checks them and answers what to do: run,
// show the help or the version, or stop with a usage error (exit status 2) and its message.
// File names are kept as the bytes the shell gave (UTF-8 on Linux); "-" among
// them stands for a list read from standard input, expanded by the caller.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace Orvo::Count {

struct CountOptions {
    enum class Colouring {
        Random,    // the program's: three random bytes per zone, in zone order
        Distinct,  // neighbours never alike, every colour far from black
    };

    // Whether a picture is read a row at a time (never held whole) or
    // decoded whole first.
    enum class Streaming {
        Auto,    // streamed when the outputs asked for allow it
        Always,  // --stream: the same, and a usage error when they do not
        Never,   // --no-stream: always decoded whole
    };

    std::vector<std::string> files;
    bool json = false;
    bool check = false;     // --check: the diagnosis line after each record
    std::string output;     // --output: one input only
    std::string outputDir;  // --output-dir: names derived from the inputs
    std::string stats;      // --stats: one CSV for all inputs
    std::optional<std::uint32_t> seed;
    std::optional<std::uint64_t> maxMemoryMb;
    std::string adjacency;  // --adjacency: one CSV of neighbouring zones for all inputs
    std::string labels;     // --labels: the label image of one input
    std::string polygons;   // --polygons: the zones' outlines of one input
    enum class PolygonFormat { GeoJson, Svg };
    PolygonFormat polygonFormat = PolygonFormat::GeoJson;  // by the extension
    bool seamless = false;  // --seamless: the borders given to the zones
    Colouring colours = Colouring::Random;
    std::uint8_t blackThreshold = 0;  // 0: exactly black is a border
    bool automaticBorders = false;    // --black-threshold auto: dark lines found (DarkLines)
    unsigned int jobs = 0;            // -j: files at once; 0 the number of cores
    Streaming streaming = Streaming::Auto;

    // True when every output asked for can come from a picture read a row
    // at a time: the count, --json, --check, --stats and the processed
    // picture (read twice, not under the automatic rule), all with random
    // colours.
    bool OutputsAllowStreaming() const;
    // True when the count itself can be made from rows read one at a time
    // into the zones' runs (every other output then comes from the runs):
    // neither the automatic rule nor closed gaps.
    bool RowsSuffice() const;
    std::int32_t closeGaps = 0;  // --close-gaps: widest gap bridged (GapBridges); 0 none
    std::string bridges;         // --bridges: one CSV of the bridges of all inputs

    enum class Action { Run, Help, Version, UsageError };

    // Reads argv[1..argc-1]. On UsageError, error holds a one-line reason.
    static Action Parse(int argc, const char* const* argv, CountOptions& options,
                        std::string& error);

    // Checks what depends on the final list of inputs (after "-" was
    // expanded): --output and --labels need exactly one input, at least
    // one input is needed; so do --polygons. Answers an empty text when all
    // is well.
    std::string CheckInputs() const;

    // Replaces each "-" among the files by the names read from input, one per
    // line (a trailing carriage return is dropped, empty lines are skipped).
    void ExpandStandardInput(std::istream& input);

    // The text of --help.
    static std::string HelpText();
};

}  // namespace Orvo::Count
