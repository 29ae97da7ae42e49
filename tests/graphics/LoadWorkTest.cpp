// The load as a piece of work: the decoder refuses to decode when its
// confinement cannot be put in place; the file is read once, its first bytes
// judged before the rest, and a file that changes while it is read is
// refused; the deadline grows with the declared size; a cancelled load stops
// the decoder and leaves nothing behind.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "error/WorkProgress.h"
#include "graphics/Image.h"
#include "graphics/PictureFiles.h"
#include "loader/LoadLimits.h"
#include "support/RecordingPresenter.h"

namespace {

using HalvoraTest::ErrorBoxFlags;
using HalvoraTest::RecordedBox;
using HalvoraTest::RecordingPresenter;
using HalvoraTest::TemporaryFolder;
using HalvoraTest::Wide;
using HalvoraTest::WriteBytes;
using HalvoraTest::WritePicture;
using Orvo::Error::WorkStage;
using Orvo::Graphics::Image;
namespace fs = std::filesystem;

const std::u16string LoadCaption = u"Resim Yükleme Hatası";

std::vector<RecordedBox> Refusal(const std::u16string& reason) {
    return {{u"Resim dosyası yüklenemedi!\n\n" + reason, LoadCaption, ErrorBoxFlags}};
}

// Records what the work reports; cancels when told to at a stage, and may
// act on the first report of a stage.
class RecordingMonitor : public Orvo::Error::WorkMonitor {
public:
    void Report(WorkStage stage, std::uint64_t done, std::uint64_t total) override {
        reports.push_back({stage, done, total});
        if (stage == cancelAt) {
            cancelled = true;
        }
        if (stage == WorkStage::Reading && onFirstRead) {
            auto act = std::move(onFirstRead);
            onFirstRead = nullptr;
            act();
        }
    }
    bool IsCancelled() const override { return cancelled; }

    struct Entry {
        WorkStage stage;
        std::uint64_t done, total;
    };
    std::vector<Entry> reports;
    std::optional<WorkStage> cancelAt;
    std::function<void()> onFirstRead;
    bool cancelled = false;
};

class LoadWorkTest : public testing::Test {
protected:
    void TearDown() override {
        unsetenv("HALVORA_DECODER_BREAK_CONFINEMENT");
        unsetenv("HALVORA_FAKE_DECODER");
        Orvo::Graphics::SetImageDecoderPath(HALVORA_DECODER_PATH);
        Orvo::Loader::LoadLimits::SetBaseTime(Orvo::Loader::LoadLimits::DefaultBaseTime);
        Orvo::Loader::LoadLimits::SetNanosecondsPerPixel(
            Orvo::Loader::LoadLimits::DefaultNanosecondsPerPixel);
    }

    std::vector<RecordedBox> Load(const fs::path& file) {
        RecordingPresenter presenter;
        image = std::make_unique<Image>(Wide(file), u"Harita Dosyası");
        return presenter.boxes;
    }

    TemporaryFolder folder;
    std::unique_ptr<Image> image;
};

struct ConfinementCase {
    const char* step;
    std::u16string name;
};

class ConfinementTest : public LoadWorkTest, public testing::WithParamInterface<ConfinementCase> {};

TEST_P(ConfinementTest, AStepThatFailsStopsTheDecoderBeforeItDecodes) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    setenv("HALVORA_DECODER_BREAK_CONFINEMENT", GetParam().step, 1);

    EXPECT_EQ(Load(file), Refusal(u"Resim çözücü güvenli çalışma ortamını kuramadı (" +
                                  GetParam().name + u"); dosya çözülmedi."));
    EXPECT_EQ(image->GetWidth(), 0);

    // Confinement in place again: the same file loads.
    unsetenv("HALVORA_DECODER_BREAK_CONFINEMENT");
    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    EXPECT_EQ(image->GetWidth(), HalvoraTest::PictureSize);
}

INSTANTIATE_TEST_SUITE_P(Steps, ConfinementTest,
                         testing::Values(ConfinementCase{"descriptors", u"dosya tanıtıcıları"},
                                         ConfinementCase{"limits", u"kaynak sınırları"},
                                         ConfinementCase{"privileges", u"yetki kısıtlaması"},
                                         ConfinementCase{"filter", u"sistem çağrısı süzgeci"}),
                         [](const testing::TestParamInfo<ConfinementCase>& testCase) {
                             return std::string(testCase.param.step);
                         });

TEST_F(LoadWorkTest, ANonPictureIsJudgedFromItsFirstBytesWithoutReadingTheRest) {
    const fs::path file = folder.path / "rapor.png";
    WriteBytes(file, std::string(8 << 20, 'a'));
    RecordingMonitor monitor;
    const Orvo::Error::ScopedWorkMonitor scope(&monitor);

    EXPECT_EQ(Load(file), Refusal(u"Dosyanın içeriği bir resim değil."));
    for (const RecordingMonitor::Entry& entry : monitor.reports) {
        EXPECT_NE(entry.stage, WorkStage::Reading) << "read " << entry.done << " bytes";
    }
}

TEST_F(LoadWorkTest, ReadingReportsItsBytesAndCopyingItsRows) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    const auto size = static_cast<std::uint64_t>(fs::file_size(file));
    RecordingMonitor monitor;
    const Orvo::Error::ScopedWorkMonitor scope(&monitor);

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    bool readAll = false;
    bool copiedAll = false;
    for (const RecordingMonitor::Entry& e : monitor.reports) {
        readAll = readAll || (e.stage == WorkStage::Reading && e.done == size && e.total == size);
        copiedAll =
            copiedAll || (e.stage == WorkStage::Converting && e.done == 32 && e.total == 32);
    }
    EXPECT_TRUE(readAll);
    EXPECT_TRUE(copiedAll);
}

TEST_F(LoadWorkTest, AFileThatGrowsWhileItIsReadIsRefused) {
    const fs::path file = folder.path / "kopyalanıyor.bmp";
    WritePicture(file, FIF_BMP, 24);
    RecordingMonitor monitor;
    // A copy still under way: more bytes arrive after the first were read.
    monitor.onFirstRead = [&] { std::ofstream(file, std::ios::app) << std::string(4096, 'z'); };
    const Orvo::Error::ScopedWorkMonitor scope(&monitor);

    EXPECT_EQ(Load(file), Refusal(u"Dosya okunurken değişti (örneğin hâlâ kopyalanıyor); yeniden "
                                  u"deneyin."));
}

// Cancelled while reading and while decoding: the cancel passes through the
// load untouched, no box is shown, and no decoder is left running.
TEST_F(LoadWorkTest, ACancelledLoadStopsAndLeavesNoDecoderBehind) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Orvo::Graphics::SetImageDecoderPath(HALVORA_FAKE_DECODER_PATH);
    setenv("HALVORA_FAKE_DECODER", "hang", 1);
    for (WorkStage stage : {WorkStage::Reading, WorkStage::Decoding}) {
        RecordingMonitor monitor;
        monitor.cancelAt = stage;
        const Orvo::Error::ScopedWorkMonitor scope(&monitor);
        RecordingPresenter presenter;

        EXPECT_THROW(Image(Wide(file), u"Harita Dosyası"), Orvo::Error::WorkCancelled);
        EXPECT_EQ(presenter.boxes, std::vector<RecordedBox>{});
        int status = 0;
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

// The Decoding reports of a load, in order, each up to the first report of a
// later stage; false when a later stage reported before decoding ended.
bool DecodingBeforeConverting(const std::vector<RecordingMonitor::Entry>& reports,
                              std::vector<std::uint64_t>& values, std::uint64_t& total) {
    bool converting = false;
    for (const RecordingMonitor::Entry& entry : reports) {
        if (entry.stage == WorkStage::Converting) {
            converting = true;
        } else if (entry.stage == WorkStage::Decoding) {
            if (converting) {
                return false;
            }
            if (entry.total != 0) {
                values.push_back(entry.done);
                total = entry.total;
            }
        }
    }
    return true;
}

// The decoder's progress records become the Decoding stage's progress, in
// the order they came and before the picture arrives: the library's reading
// first, then the rows handed over.
TEST_F(LoadWorkTest, TheDecodersProgressIsReportedBeforeThePictureArrives) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Orvo::Graphics::SetImageDecoderPath(HALVORA_FAKE_DECODER_PATH);
    setenv("HALVORA_FAKE_DECODER", "progress", 1);
    RecordingMonitor monitor;
    const Orvo::Error::ScopedWorkMonitor scope(&monitor);

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    EXPECT_EQ(image->GetWidth(), 1);
    std::vector<std::uint64_t> values;
    std::uint64_t total = 0;
    EXPECT_TRUE(DecodingBeforeConverting(monitor.reports, values, total));
    // A quarter, half, three quarters and all of the reading, then the rows.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_GT(total, 0u);
    EXPECT_LT(values[0], values[1]);
    EXPECT_EQ(values[1] - values[0], values[0]);
    EXPECT_EQ(values[2] - values[1], values[0]);
    EXPECT_GT(values[3], values[2]);
    EXPECT_EQ(values[4], total);
}

// The real decoder on a picture of a few hundred kilobytes: the bar moves
// many times while it decodes, never back, and ends full.
TEST_F(LoadWorkTest, TheRealDecoderReportsItsReadingAndItsRows) {
    const fs::path file = folder.path / "harita.png";
    constexpr int Side = 512;
    FIBITMAP* bitmap = FreeImage_Allocate(Side, Side, 24);
    ASSERT_NE(bitmap, nullptr);
    std::uint32_t noise = 12345;  // the compressed data must be more than a few blocks
    for (int y = 0; y < Side; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int i = 0; i < Side * 3; ++i) {
            noise = noise * 1103515245u + 12345u;
            row[i] = static_cast<BYTE>(noise >> 24);
        }
    }
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, file.c_str(), PNG_Z_NO_COMPRESSION));
    FreeImage_Unload(bitmap);
    RecordingMonitor monitor;
    const Orvo::Error::ScopedWorkMonitor scope(&monitor);

    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    EXPECT_EQ(image->GetWidth(), Side);
    std::vector<std::uint64_t> values;
    std::uint64_t total = 0;
    EXPECT_TRUE(DecodingBeforeConverting(monitor.reports, values, total));
    EXPECT_GE(values.size(), 20u);
    for (std::size_t i = 1; i < values.size(); ++i) {
        EXPECT_LT(values[i - 1], values[i]) << "report " << i;
    }
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), total);
}

// The deadline: the base until the decoder has read the header, then the
// base plus an allowance for the pixels it declares.
TEST_F(LoadWorkTest, TheDeadlineGrowsWithTheDeclaredSizeAndOnlyWithIt) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Orvo::Graphics::SetImageDecoderPath(HALVORA_FAKE_DECODER_PATH);
    Orvo::Loader::LoadLimits::SetBaseTime(std::chrono::milliseconds(300));
    Orvo::Loader::LoadLimits::SetNanosecondsPerPixel(10);  // 10000 x 10000: 1 s more

    setenv("HALVORA_FAKE_DECODER", "declare-small-then-hang", 1);
    EXPECT_EQ(Load(file), Refusal(u"Resim çözümü 1 saniyede bitmedi; çözücü durduruldu."));
    setenv("HALVORA_FAKE_DECODER", "declare-large-then-hang", 1);
    EXPECT_EQ(Load(file), Refusal(u"Resim çözümü 2 saniyede bitmedi; çözücü durduruldu."));
}

// The state letter of this process's child named `name` in /proc ('S' while
// it waits, 'Z' once it has ended and not been reaped), 0 when there is none.
char ChildState(const std::string& name) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) {
            continue;
        }
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) {
            continue;
        }
        const char state = stat[close + 2];
        const long parent = std::strtol(stat.c_str() + close + 4, nullptr, 10);
        if (parent == getpid() && stat.substr(open + 1, close - open - 1) == name) {
            return state;
        }
    }
    return 0;
}

// Held: the caller is asked for the declared size, and while it has not
// answered the decoder decodes nothing (it is still waiting, not done); the
// time the caller took is not taken from the deadline.
TEST_F(LoadWorkTest, AnAdmittedLoadWaitsBeforeDecodingAndTheWaitIsNotItsDeadline) {
    const fs::path file = folder.path / "harita.png";
    WritePicture(file, FIF_PNG, 24);
    Orvo::Loader::LoadLimits::SetBaseTime(std::chrono::milliseconds(600));
    Orvo::Loader::LoadLimits::SetNanosecondsPerPixel(0);
    std::vector<std::uint64_t> asked;
    char stateWhileAsked = 0;
    std::vector<RecordedBox> boxes;
    {
        const Orvo::Loader::LoadLimits::ScopedAdmission admission([&](std::uint64_t pixels) {
            asked.push_back(pixels);
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            stateWhileAsked = ChildState("halvora-decode");
        });
        boxes = Load(file);
    }
    EXPECT_EQ(boxes, std::vector<RecordedBox>{});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], static_cast<std::uint64_t>(image->GetWidth()) * image->GetHeight());
    EXPECT_EQ(stateWhileAsked, 'S');

    // Without an admission the same load does not wait.
    asked.clear();
    EXPECT_EQ(Load(file), std::vector<RecordedBox>{});
    EXPECT_TRUE(asked.empty());
}

// The decoder reads the file in place, so the file must stay as it was until
// the decoder is done: changed while the decoder waits to decode (cut short,
// grown, or rewritten with as many bytes), it is refused as a file that
// changed, whichever reader decodes it (ours for PNG and BMP, the library's
// for TIFF), also when the cut falls under pages the decoder has mapped.
TEST_F(LoadWorkTest, AFileChangedWhileItIsDecodedIsRefused) {
    struct Change {
        const char* name;
        std::function<void(const fs::path&)> apply;
    };
    const Change changes[] = {
        {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"grown", [](const fs::path& file) { std::ofstream(file, std::ios::app) << "zzzz"; }},
        {"rewritten",
         [](const fs::path& file) {
             // Later than the file's stamp by more than the clock's step.
             std::this_thread::sleep_for(std::chrono::milliseconds(30));
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
             out << "zzzz";
         }},
    };
    struct Picture {
        const char* name;
        FREE_IMAGE_FORMAT format;
        int side;
    };
    for (const Picture& picture :
         {Picture{"harita.png", FIF_PNG, 32}, Picture{"harita.bmp", FIF_BMP, 32},
          Picture{"buyuk.bmp", FIF_BMP, 512}, Picture{"harita.tif", FIF_TIFF, 32}}) {
        for (const Change& change : changes) {
            const fs::path file = folder.path / picture.name;
            FIBITMAP* bitmap = FreeImage_Allocate(picture.side, picture.side, 24);
            ASSERT_NE(bitmap, nullptr);
            ASSERT_TRUE(FreeImage_Save(picture.format, bitmap, file.c_str(), 0));
            FreeImage_Unload(bitmap);
            // Unchanged, the file loads.
            ASSERT_EQ(Load(file), std::vector<RecordedBox>{}) << picture.name;
            ASSERT_EQ(image->GetWidth(), picture.side);

            std::vector<RecordedBox> boxes;
            {
                const Orvo::Loader::LoadLimits::ScopedAdmission admission(
                    [&](std::uint64_t) { change.apply(file); });
                boxes = Load(file);
            }
            EXPECT_EQ(boxes, Refusal(u"Dosya okunurken değişti (örneğin hâlâ kopyalanıyor); "
                                     u"yeniden deneyin."))
                << picture.name << ", " << change.name;
            EXPECT_EQ(image->GetWidth(), 0) << picture.name << ", " << change.name;
        }
    }
}

// The allowance per pixel is the file's format's own, by its name, unless one
// is set for every format: 1.6 gigapixels of BMP get minutes less than of
// XPM, the slowest format measured, and a format not measured gets the
// slowest allowance.
TEST_F(LoadWorkTest, TheAllowancePerPixelIsTheFormatsOwn) {
    using Orvo::Loader::LoadLimits;
    LoadLimits::SetBaseTime(std::chrono::milliseconds(10000));
    struct Case {
        const char* path;
        std::uint64_t nanoseconds;
    };
    for (const Case& c :
         {Case{"harita.bmp", 200}, Case{"/tmp/HARITA.PNG", 300}, Case{"harita.jpeg", 700},
          Case{"harita.xpm", 1000}, Case{"harita.xbm", LoadLimits::SlowestNanosecondsPerPixel},
          Case{"/tmp/a.png/harita", LoadLimits::SlowestNanosecondsPerPixel},
          Case{"harita", LoadLimits::SlowestNanosecondsPerPixel}}) {
        EXPECT_EQ(LoadLimits::NanosecondsPerPixelFor(c.path), c.nanoseconds) << c.path;
    }
    constexpr std::uint64_t Pixels = 1600000000;
    EXPECT_EQ(LoadLimits::DeadlineFor(Pixels, LoadLimits::NanosecondsPerPixelFor("a.bmp")),
              std::chrono::milliseconds(10000 + 320000));
    EXPECT_EQ(LoadLimits::DeadlineFor(Pixels, LoadLimits::NanosecondsPerPixelFor("a.xpm")),
              std::chrono::milliseconds(10000 + 1600000));
    LoadLimits::SetNanosecondsPerPixel(10);
    EXPECT_EQ(LoadLimits::NanosecondsPerPixelFor("harita.xpm"), 10u);
}

}  // namespace
