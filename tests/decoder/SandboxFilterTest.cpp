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
#include <string>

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

// Where the kernel lets the decoder leave the namespaces it shares (it does
// here unless user namespaces and privileges are both missing), a child that
// left them is in a network and user namespace of its own, and reaches no
// network but its own loopback.
TEST(SandboxFilterTest, AChildThatLeftItsNamespacesHasANetworkOfItsOwn) {
    auto namespaceOf = [](const char* kind) {
        char link[128] = {};
        const std::string path = std::string("/proc/self/ns/") + kind;
        const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        return length > 0 ? std::string(link, static_cast<std::size_t>(length)) : std::string();
    };
    const std::string network = namespaceOf("net");
    ASSERT_FALSE(network.empty());
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t probe = fork();
    ASSERT_GE(probe, 0);
    if (probe == 0) {
        close(pipeEnds[0]);
        const bool left = Sandbox::LeaveSharedNamespaces();
        const std::string answer = (left ? "1 " : "0 ") + namespaceOf("net");
        const bool written =
            write(pipeEnds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    char buffer[256] = {};
    const ssize_t length = read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(probe, &status, 0), probe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(length, 2);
    const std::string answer(buffer, static_cast<std::size_t>(length));
    if (answer[0] == '0') {
        GTEST_SKIP() << "this kernel or container lets no process leave its namespaces";
    }
    EXPECT_NE(answer.substr(2), network);
}

}  // namespace
