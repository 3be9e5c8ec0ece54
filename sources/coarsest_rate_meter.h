#pragma once
// Measures in the background, one file after another, the least video each listed file can be
// made into at the current settings (MeasureCoarsestVideoKbps), and tells the list as each is
// known. New settings replace what is still waiting; the file being measured finishes.
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/job/coarsest_rate.h"

namespace velmora {

class CoarsestRateMeter : public QObject {
    Q_OBJECT
public:
    struct Request {
        qint64 serial = 0;  // the list entry's
        QString key;        // the settings measured for (CoarsestRateKey)
        CoarsestRateAsk ask;
    };

    explicit CoarsestRateMeter(QObject* parent = nullptr);
    ~CoarsestRateMeter() override;  // waits for the file being measured

    // What to measure now, in this order, in place of what was still waiting.
    void Replace(std::deque<Request> requests);
    // True while a file is measured or waits.
    bool busy() const;

signals:
    // On the thread the meter lives on. kbps 0: the file gives no measure.
    void measured(qint64 serial, const QString& key, double kbps);

private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> waiting_;
    bool measuring_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancelled_{false};  // ends the file being measured when the meter goes
    std::thread worker_;
};

}  // namespace velmora
