#pragma once
// A horizontal slider with two thumbs: a value range [min, max] as a track and a selected
// sub-range [left, right] between the thumbs. The user drags either thumb, drags the selection as
// a whole, or moves it with the arrow keys. Every change is reported synchronously through
// rangeChanging / rangeChanged (direct signal connections on the one user-interface thread), so
// the receiver has run when the operation that changed the range goes on. The control knows
// nothing of what its values mean.
#include <QWidget>

namespace velmora {

class CRangeSlider : public QWidget {
    Q_OBJECT
public:
    // Parts named by rangeChanging.
    enum Part { kLeftThumb = 0, kRightThumb = 1, kBothThumbs = 2 };

    explicit CRangeSlider(QWidget* parent = nullptr);

    // min = the smaller, max = the larger of a and b; then the selection is corrected.
    void SetBounds(double a, double b);
    // left = l, right = r as given (not reordered); then the selection is corrected.
    void SetSelection(double l, double r);
    void GetSelection(double& l, double& r) const;

    double Min() const { return m_min; }
    double Max() const { return m_max; }
    double Left() const { return m_left; }
    double Right() const { return m_right; }

    // Pixel geometry of the last paint (thumb width, track length, thumb boxes for hit-tests).
    int ThumbWidth() const { return m_thumbWidth; }
    int TrackLength() const { return m_trackLength; }
    QRect LeftThumbBox() const { return m_leftBox; }
    QRect RightThumbBox() const { return m_rightBox; }
    bool IsDragging() const { return m_dragging; }

    // Pixel (0 ... track length) of a value, counted from the client area's left edge.
    int ValueToPixel(double v) const;

    QSize sizeHint() const override;

signals:
    // The selection changed during a drag, a key press or a correction; part is a Part value.
    void rangeChanging(int part);
    // A mouse drag ended.
    void rangeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void CorrectSelection();
    void UpdateMetrics();     // thumb width and track length from the client size
    void UpdateThumbBoxes();  // hit-test boxes from the current values and drag state
    void PaintSlider(QPainter& painter, const QRect& area);
    bool HasTrack() const { return m_max > m_min && m_trackLength > 0; }

    double m_min = 0.0;
    double m_max = 1.0;
    double m_left = 0.0;
    double m_right = 1.0;

    int m_thumbWidth = 10;
    int m_trackLength = 0;
    bool m_metricsKnown = false;  // false until the first paint (or first input before it)

    bool m_dragging = false;
    int m_dragPart = kLeftThumb;
    QPoint m_dragOffset;

    // Boxes kept for hit-testing, built as QRect(left, top, right - left, bottom - top) from
    // corners whose right and bottom edges are exclusive.
    QRect m_leftBox;
    QRect m_rightBox;
};

}  // namespace velmora
