// DisplayProbe: one X connection made and dropped (see DisplayProbe.h).
#include "app/DisplayProbe.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace {

// The few entry points of the X client library, declared by hand so that its
// headers are not needed to build.
struct XcbConnection;
using Connect = XcbConnection* (*)(const char* display, int* screen);
using HasError = int (*)(XcbConnection* connection);
using Disconnect = void (*)(XcbConnection* connection);

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string ProbeDisplay() {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    if (!platform.empty() && std::string_view(platform).substr(0, 3) != "xcb") {
        return {};
    }
    if (platform.empty() && !Environment("WAYLAND_DISPLAY").empty()) {
        return {};
    }
    const std::string display = Environment("DISPLAY");
    if (display.empty()) {
        return "no display: DISPLAY is not set";
    }
    void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return {};  // Qt's X platform cannot load either; let it say why
    }
    auto connect = reinterpret_cast<Connect>(dlsym(library, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(library, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "xcb_disconnect"));
    std::string reason;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        XcbConnection* connection = connect(display.c_str(), nullptr);
        if (hasError(connection) != 0) {
            reason = "the display " + display +
                     " does not answer (no X server there, or it refused the connection)";
        }
        disconnect(connection);
    }
    dlclose(library);
    return reason;
}
