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
    // the kernel to kill this process when its parent dies.
    static void CloseInheritedDescriptors();

    // Address space (bytes, 0 for none), processor time (seconds), no core
    // files. The address-space limit is skipped under AddressSanitizer, whose
    // shadow memory needs terabytes of address space.
    static void LimitResources(std::uint64_t addressSpace, std::uint32_t cpuSeconds);

    // No new privileges, then a system-call filter that keeps only what
    // decoding needs: reading and writing held descriptors, memory without
    // execute permission, signals to itself, the clock, and exit. Opening a
    // file fails with EACCES; any other call kills the process. Answers false
    // when the kernel refuses the filter (the decoding still runs, under the
    // resource limits only).
    static bool ConfineSystemCalls();
};

}  // namespace Orvo::Decoder
