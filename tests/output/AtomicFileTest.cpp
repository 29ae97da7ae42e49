// AtomicFile: a committed file holds exactly what was written; a failed or
// abandoned one leaves the target as it was and no temporary behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "output/AtomicFile.h"
#include "output/OutputTestFolder.h"

namespace {

using HalvoraTest::FileSizeLimit;
using Orvo::Output::AtomicFile;
using Stage = Orvo::Output::WriteFailure::Stage;
namespace fs = std::filesystem;

// Drives AtomicFile through Open, Write and Commit on real files, and judges it by the disk as
// well as by its answers. Beside the target's bytes, tests compare the folder's whole listing,
// where a leftover temporary would show up as an extra name. Failures are brought about with a
// file size limit, devices, impossible paths and a hook that swaps the target just before the
// commit. The hook and the list of protected inputs belong to the AtomicFile class and not to one
// object, so a test that sets them clears them again.
class AtomicFileTest : public HalvoraTest::OutputTestFolder {};

// Content larger than the file's buffer, so that writes reach the disk
// before the commit.
std::string LargeContent() {
    // Numbered rows make each stretch of the content different, so a lost, repeated or misplaced
    // piece shows up in the comparison.
    std::string content;
    // The size is tested before a whole row is added, so the result is at least 614400 bytes and
    // ends with a newline.
    for (int i = 0; content.size() < (std::size_t{600} << 10); ++i) {
        content += "row " + std::to_string(i) + "\n";
    }
    return content;
}

// Stops at the first refused piece. Empty content makes no Write call at all, so the "empty.bin"
// case commits a file that was only opened.
bool WriteInPieces(AtomicFile& file, const std::string& content) {
    for (std::size_t at = 0; at < content.size(); at += 1000) {
        if (!file.Write(content.data() + at, std::min<std::size_t>(1000, content.size() - at))) {
            return false;
        }
    }
    return true;
}

TEST_F(AtomicFileTest, CommitPutsTheWholeFileInPlaceAndNothingElse) {
    struct Case {
        const char* name;
        std::string content;
        bool existing;  // a file is at the target before
    };
    const Case cases[] = {
        {"new.bin", "small", false},          {"empty.bin", "", false},
        {"large.bin", LargeContent(), false}, {"replaced.bin", LargeContent(), true},
        {"shrunk.bin", "short", true},
    };
    for (const Case& c : cases) {
        const std::string target = PathOf(c.name);
        if (c.existing) {
            // The old file is longer than even the large content, so new bytes laid over it
            // without cutting the rest would leave a tail of x.
            Put(target, std::string(700000, 'x'));
        }
        AtomicFile file(target);
        ASSERT_TRUE(file.Open()) << c.name;
        ASSERT_TRUE(WriteInPieces(file, c.content)) << c.name;
        ASSERT_TRUE(file.Commit()) << c.name << ": " << file.GetFailure().Reason();
        EXPECT_EQ(Read(target), c.content) << c.name;
        // An ordinary target must not be written in place; /dev/null below is the opposite case.
        EXPECT_FALSE(file.IsDirect());
        EXPECT_EQ(file.GetBytesWritten(), c.content.size());
    }
    // The listing is compared once after all the cases, so a temporary left by any of them is
    // found here.
    std::set<std::string> expected;
    for (const Case& c : cases) {
        expected.insert(c.name);
    }
    EXPECT_EQ(Listing(), expected);
}

TEST_F(AtomicFileTest, ReplacingKeepsTheModeAndALinkStaysALink) {
    const std::string real = PathOf("real.txt");
    const std::string link = PathOf("link.txt");
    Put(real, "old");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode that
    // was not carried over is noticed.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // The link's text is relative and resolves against the folder of the link, not the working
    // directory.
    fs::create_symlink("real.txt", link);

    AtomicFile file(link);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new");
    struct stat status {};
    ASSERT_EQ(stat(real.c_str(), &status), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Listing(), (std::set<std::string>{"real.txt", "link.txt"}));
}

TEST_F(AtomicFileTest, ANewFileGetsTheModeAPlainCreateGives) {
    // A plain create asks for 0666, and 0666 without the bits of 027 is 0640, the mode expected
    // below.
    const mode_t previous = umask(027);
    AtomicFile file(PathOf("made.txt"));
    const bool written = file.Open() && file.Write("x", 1) && file.Commit();
    // The umask belongs to the whole process. It is put back before the first ASSERT, which would
    // leave the test early and pass the changed mask on to later tests.
    umask(previous);
    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(stat(PathOf("made.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    const std::string target = PathOf("kept.bin");
    Put(target, "the old bytes");
    const std::string content = LargeContent();
    bool writesOk = false;
    bool committed = false;
    Orvo::Output::WriteFailure failure;
    {
        AtomicFile file(target);
        // The limit lies well below the 614400 bytes to be written, so the failure comes partway
        // through. It is declared after the file and so is lifted before the file is destroyed.
        FileSizeLimit limit(100000);
        ASSERT_TRUE(file.Open());
        writesOk = WriteInPieces(file, content);
        committed = file.Commit();
        // Copied out because the file ends with this block, while the checks on the folder must
        // come after its destruction.
        failure = file.GetFailure();
        // Once failed, the file refuses everything.
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
    }
    // Buffering decides whether the error shows in a Write or only in Commit, so the test asks
    // only that they did not both succeed.
    EXPECT_FALSE(writesOk && committed);
    EXPECT_EQ(failure.stage, Stage::Write);
    EXPECT_EQ(failure.errorNumber, EFBIG);
    EXPECT_EQ(failure.Reason(), "File too large");
    EXPECT_EQ(Read(target), "the old bytes");
    EXPECT_EQ(Listing(), std::set<std::string>{"kept.bin"});
}

TEST_F(AtomicFileTest, AnAbandonedFileLeavesNothing) {
    const std::string target = PathOf("abandoned.bin");
    Put(target, "before");
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(WriteInPieces(file, LargeContent()));
        // Destroyed without a commit.
    }
    // This object is still alive when the folder is listed, so Discard itself has to remove the
    // temporary; the destructor would come too late.
    AtomicFile discarded(PathOf("discarded.bin"));
    ASSERT_TRUE(discarded.Open());
    ASSERT_TRUE(discarded.Write("x", 1));
    discarded.Discard();
    EXPECT_FALSE(discarded.Commit());
    EXPECT_EQ(Read(target), "before");
    EXPECT_EQ(Listing(), std::set<std::string>{"abandoned.bin"});
}

TEST_F(AtomicFileTest, TargetsThatCannotBeReplacedFailWithTheirReason) {
    fs::create_directory(folder / "sub");
    Put(PathOf("plain"), "a file");
    struct Case {
        std::string target;
        Stage stage;
        int errorNumber;
    };
    // Each row pairs a target with the step that must fail and its errno. The name of 300 letters
    // exceeds the 255 bytes that common Linux file systems allow for one name.
    const Case cases[] = {
        {PathOf("sub"), Stage::Open, EISDIR},
        {PathOf("missing/out.png"), Stage::Open, ENOENT},
        {PathOf("plain/out.png"), Stage::Open, ENOTDIR},
        {PathOf(std::string(300, 'n')), Stage::Open, ENAMETOOLONG},
        {"", Stage::Open, ENOENT},
        // A device is written in place; the full one refuses the first write.
        {"/dev/full", Stage::Write, ENOSPC},
    };
    for (const Case& c : cases) {
        AtomicFile file(c.target);
        // The chain stops at the first step that fails, and the recorded stage then tells which
        // kind of step it was.
        const bool done = file.Open() && file.Write("data", 4) && file.Commit();
        EXPECT_FALSE(done) << c.target;
        EXPECT_EQ(file.GetFailure().stage, c.stage) << c.target;
        EXPECT_EQ(file.GetFailure().errorNumber, c.errorNumber) << c.target;
    }
    EXPECT_EQ(Read(PathOf("plain")), "a file");
    EXPECT_EQ(Listing(), (std::set<std::string>{"sub", "plain"}));
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

TEST_F(AtomicFileTest, ADeviceIsWrittenInPlace) {
    AtomicFile file("/dev/null");
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.IsDirect());
    EXPECT_TRUE(file.Write("data", 4));
    EXPECT_TRUE(file.Commit()) << file.GetFailure().Reason();
    // Renaming a temporary over the device would have put a regular file in its place.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace

// The race on an output: while the file is written, its target is swapped
// for a link to one of the program's inputs (or a hard link to it). The
// commit sees it at the last moment: a clash, the input keeps its bytes, and
// no temporary is left behind. A link planted at the target before the run
// to a file that is no input is followed as before.
namespace SwapBeforeCommit {
// Swap receives nothing but the target, so the test hands it the input and the kind of link
// through these globals, set anew for each round.
std::string input;
bool hard = false;
void Swap(const std::string& target) {
    // Creating a link fails if the name is taken. Removing a name that does not exist is no error,
    // so this serves the rounds with and without an old output.
    std::filesystem::remove(target);
    if (hard) {
        std::filesystem::create_hard_link(input, target);
    } else {
        std::filesystem::create_symlink(input, target);
    }
}
}  // namespace SwapBeforeCommit

TEST_F(AtomicFileTest, ATargetThatBecameAnInputBeforeTheCommitIsAClash) {
    for (const bool hard : {false, true}) {
        for (const bool existing : {false, true}) {
            const std::string input = PathOf("input.png");
            const std::string target = PathOf("out.png");
            // The round before left out.png as a link to the input. It goes first, because putting
            // the old output there could otherwise write through the link into the input.
            fs::remove(target);
            Put(input, "the input's bytes");
            if (existing) {
                Put(target, "an old output");
            }
            ASSERT_TRUE(AtomicFile::ProtectInput(input));
            SwapBeforeCommit::input = input;
            SwapBeforeCommit::hard = hard;
            AtomicFile::SetBeforeCommitHook(&SwapBeforeCommit::Swap);
            AtomicFile file(target);
            ASSERT_TRUE(file.Open());
            ASSERT_TRUE(file.Write("processed", 9));
            EXPECT_FALSE(file.Commit());
            // Hook and protected inputs are cleared before the checks, as they would otherwise act
            // on the next round's files and on later tests.
            AtomicFile::SetBeforeCommitHook(nullptr);
            AtomicFile::ForgetProtectedInputs();
            EXPECT_EQ(file.GetFailure().stage, Stage::Clash);
            EXPECT_EQ(Read(input), "the input's bytes") << hard << existing;
            // The out.png in the listing is the link that Swap planted; the refused commit leaves
            // it there.
            EXPECT_EQ(Listing(), (std::set<std::string>{"input.png", "out.png"}));
        }
    }
}

TEST_F(AtomicFileTest, ALinkToAFileThatIsNoInputIsStillFollowed) {
    const std::string input = PathOf("input.png");
    Put(input, "the input's bytes");
    Put(PathOf("elsewhere.png"), "old");
    fs::create_symlink("elsewhere.png", PathOf("out.png"));
    // With an input protected, the commit has something to clash with, yet out.png leads to
    // elsewhere.png and must pass.
    ASSERT_TRUE(AtomicFile::ProtectInput(input));
    AtomicFile file(PathOf("out.png"));
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("processed", 9));
    EXPECT_TRUE(file.Commit()) << file.GetFailure().Reason();
    AtomicFile::ForgetProtectedInputs();
    EXPECT_EQ(Read(PathOf("elsewhere.png")), "processed");
    EXPECT_TRUE(fs::is_symlink(PathOf("out.png")));
}
