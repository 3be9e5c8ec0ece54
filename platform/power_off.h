#pragma once
// The request that switches the computer off after a batch run. It goes through one replaceable
// object so that tests can stand in for the system and never power the machine down.
#include <QString>

namespace velmora {

class PowerOff {
public:
    virtual ~PowerOff() = default;

    // Asks the system to shut down. Returns non-zero when the request was accepted, 0 when it
    // was refused or no service could take it; then `why` (when given) says which, for the user.
    virtual int requestShutdown(QString* why) = 0;
};

// The object in use; defaults to the system's login manager. Not owned.
PowerOff& powerOff();
void setPowerOff(PowerOff* replacement);  // nullptr restores the default

// org.freedesktop.login1 PowerOff on the system bus. The request is interactive, so a desktop
// that needs the user's consent can ask for it.
class SystemPowerOff : public PowerOff {
public:
    int requestShutdown(QString* why) override;
};

}  // namespace velmora
