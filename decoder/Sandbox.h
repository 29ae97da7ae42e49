// Sandbox: the limits the decoding process puts on itself before it touches
// a picture.
//
// Order in the decoder: CloseInheritedDescriptors and LimitResources at once,
// then the input is read, then ConfineSystemCalls, then the decoding. After
// the confinement the process can compute, use memory, write to the
// descriptors it holds and exit; it can no longer open files, start programs
// or reach the network.
#pragma once

#include <cstdint>

namespace Orvo::Decoder {

class Sandbox {
public:
    // Closes every descriptor above 3 (the protocol's own are 0 to 3) and asks
    // the kernel to kill this process when its parent dies. False when either
    // fails.
    static bool CloseInheritedDescriptors(int first = 4);

    // Address space (bytes, 0 for none), processor time (seconds), no core
    // files. The address-space limit is skipped under AddressSanitizer, whose
    // shadow memory needs terabytes of address space. A lower limit the
    // process inherited is kept. False when the kernel refuses a limit.
    static bool LimitResources(std::uint64_t addressSpace, std::uint32_t cpuSeconds);

    // Leaves the namespaces the decoder would share with the program, where
    // the kernel allows it: a user namespace of its own (its capabilities
    // there reach nothing outside), a network namespace with only an
    // unconfigured loopback, and its own System V IPC and host name. Without
    // user namespaces (a container that forbids them) the rest is tried
    // alone, which a privileged process may still do. Best effort: false
    // when nothing could be left, and the decoder goes on, confined by its
    // filter and limits as before. Needs a process of one thread.
    static bool LeaveSharedNamespaces();

    // No new privileges for this process and whatever it could start.
    static bool ForbidNewPrivileges();

    // A system-call filter that keeps only what decoding needs: reading and
    // writing held descriptors, memory without execute permission, signals to
    // itself and its own threads, the clock, and exit. Opening a file and
    // reading a file's metadata by path fail with EACCES, a signal to another
    // process with EPERM; any other
    // call kills the process with SIGSYS (the loader reports that as a call
    // the filter lacks). Needs ForbidNewPrivileges first. False when the
    // kernel refuses the filter: the decoder then refuses to decode.
    static bool ConfineSystemCalls();
};

}  // namespace Orvo::Decoder
