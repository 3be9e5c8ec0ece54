#pragma once
// The video window of a playback graph: a child widget of the graph's owner that paints the
// latest decoded picture scaled to its own size (black until the first picture arrives).
#include <QImage>
#include <QWidget>

namespace velmora {

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit VideoWindow(QWidget* parent = nullptr);

    // Shows a new picture (any size; it is scaled to the window when painted).
    void showPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // How many pictures have been shown; tests wait on it.
    quint64 pictureCount() const { return pictureCount_; }

signals:
    void resized(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage picture_;
    quint64 pictureCount_ = 0;
};

}  // namespace velmora
