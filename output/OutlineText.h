// Orvo::Output::OutlineText: what the vector writers share. A text buffer over
// an atomic file (numbers written with std::to_chars, the buffer handed to
// the file in large pieces, the first failure kept by the file), and the
// walk over the zones that reports each as written work and stops when the
// work is cancelled.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "error/WorkProgress.h"
#include "graphics/Color.h"
#include "output/AtomicFile.h"

namespace Orvo::Output {

class OutlineText {
public:
    explicit OutlineText(AtomicFile& target) : file(target) { text.reserve(Chunk + 256); }

    OutlineText& operator<<(std::string_view piece) {
        text.append(piece);
        return *this;
    }
    OutlineText& operator<<(char c) {
        text.push_back(c);
        return *this;
    }
    OutlineText& operator<<(std::int64_t number) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        text.append(digits, end);
        return *this;
    }
    OutlineText& operator<<(std::uint64_t number) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        text.append(digits, end);
        return *this;
    }
    OutlineText& operator<<(std::int32_t number) { return *this << std::int64_t{number}; }
    OutlineText& operator<<(std::uint32_t number) { return *this << std::uint64_t{number}; }

    // "#rrggbb", lower case.
    OutlineText& operator<<(Graphics::Color colour) {
        constexpr char Hex[] = "0123456789abcdef";
        const char written[7] = {'#',
                                 Hex[colour.red >> 4],
                                 Hex[colour.red & 15],
                                 Hex[colour.green >> 4],
                                 Hex[colour.green & 15],
                                 Hex[colour.blue >> 4],
                                 Hex[colour.blue & 15]};
        text.append(written, sizeof written);
        return *this;
    }

    // Hands the buffer to the file once it is large; false once the file
    // has failed.
    bool Pass() { return text.size() < Chunk || Flush(); }
    bool Flush() {
        const bool written = file.Write(text.data(), text.size());
        text.clear();
        return written;
    }

    // Reports zone of zones as written and throws Error::WorkCancelled when
    // the calling thread's work is cancelled, every so many zones.
    static void ReportZone(std::uint32_t zone, std::uint32_t zones) {
        if (zone % 1024 == 0) {
            Error::ReportWork(Error::WorkStage::Writing, zone, zones);
            Error::ThrowIfWorkCancelled();
        }
    }

private:
    static constexpr std::size_t Chunk = 1 << 18;
    AtomicFile& file;
    std::string text;
};

}  // namespace Orvo::Output
