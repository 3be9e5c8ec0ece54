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

    // How far adding has come: "12 of 300 files" beside a Cancel button, once there is more
    // than one file.
    void setProgress(int done, int total);
    // Whether Cancel (or Escape) was pressed since the window was shown.
    bool cancelled() const { return m_cancelled; }

    // The window while it shows, else null.
    QWidget* window() const { return m_window; }

private:
    void destroyWindow();

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_window;
    bool m_ownerDisabled = false;
    bool m_cancelled = false;
};

}  // namespace velmora
