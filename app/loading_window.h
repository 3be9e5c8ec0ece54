#pragma once
// The small "Loading media files,please wait..." window shown over the main window while files
// are added. While it is up the main window takes no input; hiding or destroying it always
// gives the main window back.
#include <QPointer>
#include <QWidget>

namespace velmora {

class LoadingWindow {
public:
    // owner: the window that is disabled while this one shows.
    explicit LoadingWindow(QWidget* owner);
    ~LoadingWindow();
    LoadingWindow(const LoadingWindow&) = delete;
    LoadingWindow& operator=(const LoadingWindow&) = delete;

    void show();
    void hide();

    // The window while it shows, else null.
    QWidget* window() const { return m_window; }

private:
    void destroyWindow();

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_window;
    bool m_ownerDisabled = false;
};

}  // namespace velmora
