#include "platform/media/video_window.h"

#include <QPainter>
#include <QResizeEvent>

namespace velmora {

VideoWindow::VideoWindow(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted here: no background fill, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Clicks and keys belong to the window underneath (the graph's message drain).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void VideoWindow::resizeEvent(QResizeEvent*) { emit resized(size()); }

void VideoWindow::showPicture(const QImage& picture)
{
    picture_ = picture;
    ++pictureCount_;
    update();
}

void VideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (picture_.size() == size()) {
        painter.drawImage(0, 0, picture_);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), picture_);
    }
}

}  // namespace velmora
