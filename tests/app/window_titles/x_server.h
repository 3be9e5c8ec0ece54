#pragma once
// A private X server (Xvfb) for one test program, started on a display number it picks itself.
#include <QProcess>
#include <QString>

namespace velmora::test {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server and waits until it takes connections. False (with a reason in error)
    // when it cannot be started.
    bool start(QString* error);
    // ":N", once started.
    QString display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

}  // namespace velmora::test
