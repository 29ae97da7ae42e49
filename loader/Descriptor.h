// Orvo::Loader::Descriptor: a file descriptor closed when it leaves scope.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace Orvo::Loader {

class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) : fd(descriptor) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        Reset(std::exchange(other.fd, -1));
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd; }
    void Reset(int newFd = -1) {
        if (fd >= 0) {
            close(fd);
        }
        fd = newFd;
    }
    // Moves the descriptor to `lowest` or above (with close-on-exec), so
    // numbers a child expects below it never collide with it.
    void LiftTo(int lowest) {
        if (fd >= 0 && fd < lowest) {
            Reset(fcntl(fd, F_DUPFD_CLOEXEC, lowest));
        }
    }

private:
    int fd;
};

}  // namespace Orvo::Loader
