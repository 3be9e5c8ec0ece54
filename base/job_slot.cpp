/*
 * Hands out the lowest free number from one mutex-guarded set shared by the process; Number()
 * claims it lazily and the destructor gives it back.
 */
#include "base/job_slot.h"

#include <mutex>
#include <set>

namespace velmora {

namespace {

std::mutex g_slotsMutex;
std::set<int>& TakenSlots()
{
    static std::set<int> taken;
    return taken;
}

}  // namespace

JobSlot::~JobSlot()
{
    if (m_number < 0)
        return;
    std::lock_guard<std::mutex> lock(g_slotsMutex);
    TakenSlots().erase(m_number);
}

int JobSlot::Number()
{
    std::lock_guard<std::mutex> lock(g_slotsMutex);
    if (m_number >= 0)
        return m_number;
    std::set<int>& taken = TakenSlots();
    int number = 0;
    // The set iterates in ascending order, so the first mismatch is the gap: {0, 1, 3} gives 2.
    for (int n : taken) {
        if (n != number)
            break;
        ++number;
    }
    taken.insert(number);
    m_number = number;
    return m_number;
}

}  // namespace velmora
