#include "engine/options/capture_devices.h"

extern "C" {
#include <libavdevice/version.h>
}

#include <dlfcn.h>

#include <string>

namespace velmora {

bool RegisterCaptureDevices()
{
    static const bool registered = [] {
        const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
        // Kept loaded for the life of the process: the formats it registered point into it.
        void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!library)
            return false;
        using RegisterAll = void (*)();
        auto registerAll = reinterpret_cast<RegisterAll>(dlsym(library, "avdevice_register_all"));
        if (!registerAll)
            return false;
        registerAll();
        return true;
    }();
    return registered;
}

}  // namespace velmora
