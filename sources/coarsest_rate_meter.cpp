/*
 * One worker thread takes requests from a queue guarded by mutex_, measures each outside the lock
 * and posts the result to the meter's thread. Replace and busy touch the queue only under that
 * lock, so they do not wait for a measurement.
 */
#include "sources/coarsest_rate_meter.h"

namespace velmora {

// worker_ is declared last in the class, so the mutex, queue and flags exist before the thread
// starts using them.
CoarsestRateMeter::CoarsestRateMeter(QObject* parent) : QObject(parent), worker_([this] { work(); }) {}

CoarsestRateMeter::~CoarsestRateMeter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    cancelled_.store(true);
    wake_.notify_all();
    worker_.join();
}

void CoarsestRateMeter::Replace(std::deque<Request> requests)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = std::move(requests);
    }
    wake_.notify_all();
}

bool CoarsestRateMeter::busy() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return measuring_ || !waiting_.empty();
}

void CoarsestRateMeter::work()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            request = std::move(waiting_.front());
            waiting_.pop_front();
            // Set under the same lock as the pop, so busy() cannot report false between the two.
            measuring_ = true;
        }
        request.ask.cancel = &cancelled_;
        const double kbps = MeasureCoarsestVideoKbps(request.ask);
        // Delivered on the meter's own thread; dropped if the meter is gone by then.
        QMetaObject::invokeMethod(
            this, [this, serial = request.serial, key = request.key, kbps] { emit measured(serial, key, kbps); },
            Qt::QueuedConnection);
        std::lock_guard<std::mutex> lock(mutex_);
        measuring_ = false;
    }
}

}  // namespace velmora
