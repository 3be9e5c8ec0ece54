#pragma once
// Keeps the screen from blanking and the machine from sleeping while it lives: the desktop's
// screen-saver service and the login manager are asked to hold off, and released again when
// the object goes. Services that are absent are skipped without a word.
#include <QDBusUnixFileDescriptor>

namespace velmora {

class SleepInhibitor {
public:
    SleepInhibitor();
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    bool screenSaverHeld() const { return m_screenSaverCookie != 0; }
    bool sleepHeld() const { return m_sleepLock.isValid(); }

private:
    unsigned m_screenSaverCookie = 0;
    QDBusUnixFileDescriptor m_sleepLock;  // the lock lasts while the descriptor is open
};

}  // namespace velmora
