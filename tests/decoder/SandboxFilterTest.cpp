// The decoder's system-call filter, tried from a confined child: a signal to
// another process (kill, tgkill, tkill) and a file's metadata by path (stat,
// statx) are refused, while signals to itself and fstat of a descriptor it
// holds still work.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "decoder/Sandbox.h"

namespace {

using Orvo::Decoder::Sandbox;

// What the confined child tries; each answers true when the filter behaved.
struct Attempt {
    const char* what;
    bool (*behaved)(pid_t other);
};

bool Refused(long result, int error) {
    return result == -1 && errno == error;
}

const Attempt Attempts[] = {
    {"kill another process",
     [](pid_t other) { return Refused(syscall(SYS_kill, other, 0), EPERM); }},
    {"kill every process", [](pid_t) { return Refused(syscall(SYS_kill, -1, 0), EPERM); }},
    {"tgkill another process",
     [](pid_t other) { return Refused(syscall(SYS_tgkill, other, other, 0), EPERM); }},
    {"tkill a thread", [](pid_t other) { return Refused(syscall(SYS_tkill, other, 0), EPERM); }},
    {"stat a path",
     [](pid_t) {
         struct stat status {};
         return Refused(stat("/etc/passwd", &status), EACCES);
     }},
    {"statx a path",
     [](pid_t) {
         char buffer[256];
         return Refused(syscall(SYS_statx, AT_FDCWD, "/etc/passwd", 0, 0x7ff, buffer), EACCES);
     }},
    {"newfstatat from a descriptor",
     [](pid_t) {
         struct stat status {};
         return Refused(syscall(SYS_newfstatat, 0, "/etc/passwd", &status, 0), EACCES);
     }},
    {"kill itself with signal 0", [](pid_t) { return syscall(SYS_kill, getpid(), 0) == 0; }},
    {"tgkill its own thread",
     [](pid_t) { return syscall(SYS_tgkill, getpid(), gettid(), 0) == 0; }},
    {"fstat a held descriptor",
     [](pid_t) {
         struct stat status {};
         return syscall(SYS_fstat, 0, &status) == 0;
     }},
};

TEST(SandboxFilterTest, AConfinedChildCannotSignalOthersOrReadMetadataByPath) {
    // The other process: a child of the test that waits to be ended.
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        pause();
        _exit(0);
    }
    const pid_t probe = fork();
    ASSERT_GE(probe, 0);
    if (probe == 0) {
        if (!Sandbox::ForbidNewPrivileges() || !Sandbox::ConfineSystemCalls()) {
            _exit(100);
        }
        int failed = 0;
        for (std::size_t i = 0; i < sizeof Attempts / sizeof Attempts[0]; ++i) {
            if (!Attempts[i].behaved(other)) {
                failed |= 1 << i;
            }
        }
        syscall(SYS_exit_group, failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(probe, &status, 0), probe);
    // The other process is still there for the test to end.
    EXPECT_EQ(kill(other, SIGKILL), 0);
    waitpid(other, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), 100) << "the filter could not be set";
    const int failed = WEXITSTATUS(status);
    for (std::size_t i = 0; i < sizeof Attempts / sizeof Attempts[0]; ++i) {
        EXPECT_EQ(failed & (1 << i), 0) << Attempts[i].what;
    }
}

}  // namespace
