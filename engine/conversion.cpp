#include "engine/conversion.h"

#include "engine/engine_run.h"

namespace velmora {

Conversion::Conversion(const EngineHost& givenHost)
    : host(givenHost), stop(givenHost.stop != nullptr ? *givenHost.stop : own_stop)
{
    log.SetSink(givenHost.messages, givenHost.messages_context);
    // The libraries' level filter follows the newest conversion's threshold: an earlier one's
    // "-v" does not hold for this one.
    log.SetThreshold(log.Threshold());
}

Conversion::~Conversion()
{
    CloseEngineFiles(*this);
    // A "-v" of this conversion does not outlive it in the libraries' filter.
    if (log.Threshold() != kLogDebug)
        log.SetThreshold(kLogDebug);
}

void Conversion::CallProgressCallback(ProgressRecord* progressRecord) const
{
    if (host.progress != nullptr)
        host.progress(progressRecord, host.progress_context);
}

void Conversion::PumpHostMessages() const
{
    if (host.pump != nullptr)
        host.pump(host.pump_context);
}

}  // namespace velmora
