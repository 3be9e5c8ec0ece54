#include "engine/engine_options.h"

#include <utility>

namespace velmora {

EngineOptions& Options()
{
    static EngineOptions options;
    return options;
}

void ResetEngineOptions()
{
    EngineOptions& options = Options();
    // These two are set once and kept for the whole process.
    std::string rcEq = std::move(options.video_rc_eq);
    std::string tvStandard = std::move(options.video_standard);

    options = EngineOptions{};

    options.video_rc_eq = std::move(rcEq);
    options.video_standard = std::move(tvStandard);
}

}  // namespace velmora
