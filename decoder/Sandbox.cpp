#include "decoder/Sandbox.h"

#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#define HALVORA_DECODER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVORA_DECODER_ASAN 1
#endif
#endif

namespace Orvo::Decoder {

bool Sandbox::CloseInheritedDescriptors(int first) {
    return close_range(static_cast<unsigned>(first), UINT_MAX, 0) == 0 &&
           prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
}

bool Sandbox::LimitResources(std::uint64_t addressSpace, std::uint32_t cpuSeconds) {
    // A limit the process inherited lower than ours stays: limits only go
    // down here (raising a hard limit needs a privilege the decoder must not
    // use).
    auto lowered = [](int resource, rlim_t wanted, rlim_t hardExtra) {
        rlimit current{};
        if (getrlimit(resource, &current) != 0) {
            return false;
        }
        const rlim_t soft = std::min(wanted, current.rlim_cur);
        const rlim_t hard =
            std::min(wanted == RLIM_INFINITY ? wanted : wanted + hardExtra, current.rlim_max);
        const rlimit limit{soft, std::max(soft, hard)};
        return setrlimit(resource, &limit) == 0;
    };
    bool limited = true;
#if !defined(HALVORA_DECODER_ASAN)
    if (addressSpace != 0) {
        limited = lowered(RLIMIT_AS, static_cast<rlim_t>(addressSpace), 0);
    }
#else
    (void)addressSpace;
#endif
    // The soft limit sends SIGXCPU, the hard one a second later SIGKILL.
    limited = limited && lowered(RLIMIT_CPU, static_cast<rlim_t>(cpuSeconds), 1);
    const rlimit noCore{0, 0};
    return limited && setrlimit(RLIMIT_CORE, &noCore) == 0;
}

bool Sandbox::LeaveSharedNamespaces() {
    constexpr int Shared = CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS;
    return unshare(CLONE_NEWUSER | Shared) == 0 || unshare(Shared) == 0;
}

bool Sandbox::ForbidNewPrivileges() {
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

bool Sandbox::ConfineSystemCalls() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (filter == nullptr) {
        return false;
    }
    static const int allowed[] = {
        SCMP_SYS(read),
        SCMP_SYS(pread64),  // the streamed reader reads the file in place
        SCMP_SYS(write),
        SCMP_SYS(writev),
        SCMP_SYS(pwrite64),
        SCMP_SYS(close),
        SCMP_SYS(fstat),
        SCMP_SYS(lseek),
        SCMP_SYS(ftruncate),
        SCMP_SYS(munmap),
        SCMP_SYS(mremap),
        SCMP_SYS(madvise),
        SCMP_SYS(brk),
        SCMP_SYS(futex),
        SCMP_SYS(sched_yield),
        SCMP_SYS(getpid),
        SCMP_SYS(gettid),
        SCMP_SYS(rt_sigprocmask),
        SCMP_SYS(rt_sigreturn),
        SCMP_SYS(clock_gettime),
        SCMP_SYS(gettimeofday),
        SCMP_SYS(getrandom),
        SCMP_SYS(exit),
        SCMP_SYS(exit_group),
        SCMP_SYS(sysinfo),      // asked by the TIFF reader for the memory size
        SCMP_SYS(sigaltstack),  // set up by the sanitizers' runtime
        // Threads: the lossy WebP reader decodes large pictures on a second
        // thread (the C library installs its thread signal handlers first).
        SCMP_SYS(rt_sigaction),
        SCMP_SYS(set_robust_list),
        SCMP_SYS(rseq),
        SCMP_SYS(sched_getaffinity),
        SCMP_SYS(nanosleep),
        SCMP_SYS(clock_nanosleep),
    };
    bool built = true;
    for (int call : allowed) {
        built = built && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
    }
    // Memory, but never executable memory.
    built = built && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 1,
                                      SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    built = built && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1,
                                      SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    // New threads, never new processes: clone only with CLONE_THREAD. clone3
    // passes its flags in memory the filter cannot read, so it is answered
    // "not implemented" and the C library falls back to clone.
    built = built && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                      SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
    built = built && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // Signals only to this process and its own threads: kill and tgkill
    // with this process's id; anything else (another process, a group, all)
    // is refused. tkill names a thread of any process: refused.
    const auto self = static_cast<scmp_datum_t>(getpid());
    for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill)}) {
        built = built &&
                seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A0(SCMP_CMP_EQ, self)) == 0;
        built = built && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1,
                                          SCMP_A0(SCMP_CMP_NE, self)) == 0;
    }
    built = built && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(tkill), 0) == 0;
    // File metadata only through a descriptor held (fstat). The calls that
    // take a path (stat, lstat, newfstatat, statx: the filter cannot read
    // the path, so an empty one with a descriptor is refused too) are told
    // no; the C library's fstat goes through newfstatat and fails likewise.
    for (int call : {SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(newfstatat), SCMP_SYS(statx)}) {
        built = built && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), call, 0) == 0;
    }
    // A library that tries to open a file is told no, rather than killed.
    for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2)}) {
        built = built && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), call, 0) == 0;
    }
    const bool loaded = built && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

}  // namespace Orvo::Decoder
