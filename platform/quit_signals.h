#pragma once
// The desktop's requests to end the program as signals: SIGTERM (logout, shut-down), SIGINT
// (Ctrl+C in the terminal that started it) and SIGHUP (that terminal closed). Without a handler
// each of them ends the process at once and everything not yet saved is lost. While a
// QuitSignals object lives, they arrive instead as its `received` signal on the thread that made
// it, from its event loop (also from a loop pumped by processEvents), so that the window can
// close as its close box does.
#include <QObject>

class QSocketNotifier;

namespace velmora {

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; only one object may exist at a time.
    explicit QuitSignals(QObject* parent = nullptr);
    // Gives the three signals back to the handlers they had before.
    ~QuitSignals() override;

    // False when the handlers could not be installed (the signals then keep their old effect).
    bool isActive() const { return notifier_ != nullptr; }

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace velmora
