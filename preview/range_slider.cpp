#include "preview/range_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace velmora {

namespace {

// Centre of a box whose right and bottom edges are exclusive, with truncating division.
QPoint BoxCentre(const QRect& box)
{
    const int right = box.x() + box.width();
    const int bottom = box.y() + box.height();
    return QPoint((box.x() + right) / 2, (box.y() + bottom) / 2);
}

// Box from corners with exclusive right and bottom edges.
QRect BoxFromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

CRangeSlider::CRangeSlider(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted from an off-screen picture: no erase by the toolkit, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Takes the focus on a click and through Tab; the arrow keys reach it inside a dialog.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

QSize CRangeSlider::sizeHint() const { return QSize(312, 15); }

void CRangeSlider::SetBounds(double a, double b)
{
    m_min = a < b ? a : b;
    m_max = a < b ? b : a;
    CorrectSelection();
    update();
}

void CRangeSlider::SetSelection(double l, double r)
{
    m_left = l;
    m_right = r;
    CorrectSelection();
    update();
}

void CRangeSlider::GetSelection(double& l, double& r) const
{
    l = m_left;
    r = m_right;
}

// Pulls the selection back inside the bounds. A reversed selection that lies inside the bounds is
// left as it is: only the keyboard can make one, and the owner decides what it means.
void CRangeSlider::CorrectSelection()
{
    if (m_left < m_min) {
        m_left = m_min;
        emit rangeChanging(kLeftThumb);
        if (m_right < m_left) {
            m_right = m_left;
            emit rangeChanging(kRightThumb);
        }
    }
    if (m_right > m_max) {
        m_right = m_max;
        emit rangeChanging(kRightThumb);
        if (m_left > m_right) {
            m_left = m_right;
            emit rangeChanging(kLeftThumb);
        }
    }
}

int CRangeSlider::ValueToPixel(double v) const
{
    // With no extent to map onto, both thumbs sit at the track's start.
    if (!(m_max > m_min))
        return 0;
    return static_cast<int>(m_trackLength * (v - m_min) / (m_max - m_min) + 0.5);
}

void CRangeSlider::UpdateMetrics()
{
    const int h = height();
    m_thumbWidth = (3 * h) / 4;
    m_trackLength = width() - 2 * m_thumbWidth;
    m_metricsKnown = true;
}

void CRangeSlider::UpdateThumbBoxes()
{
    const int h = height();
    const int a = m_thumbWidth;
    const int x1 = ValueToPixel(m_left);
    const int x2 = ValueToPixel(m_right);
    m_leftBox = BoxFromEdges(x1 + 1, 1, x1 + a - 2, h - 2);
    if (m_dragging && m_dragPart == kRightThumb)
        m_rightBox = BoxFromEdges(x2 + a, 0, x2 + 2 * a, h);
    else
        m_rightBox = BoxFromEdges(x2 + a + 1, 1, x2 + 2 * a - 2, h - 2);
}

void CRangeSlider::paintEvent(QPaintEvent* event)
{
    UpdateMetrics();
    UpdateThumbBoxes();

    const QRect area = event->rect();
    const qreal ratio = devicePixelRatioF();
    QPixmap buffer(area.size() * ratio);
    buffer.setDevicePixelRatio(ratio);
    buffer.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&buffer);
        painter.translate(-area.topLeft());
        PaintSlider(painter, area);
    }
    QPainter screen(this);
    screen.drawPixmap(area.topLeft(), buffer);
}

void CRangeSlider::PaintSlider(QPainter& painter, const QRect& area)
{
    const int h = height();
    const int a = m_thumbWidth;
    const QPen black(Qt::black, 1);
    const QColor face = palette().color(QPalette::Button);
    const QColor highlight = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);

    // Track: the invalid area in mid gray with a black outline. A 1-pixel pen outlines
    // QRect(x, y, w, h) on pixels x ... x + w, hence the -1 on every filled-and-outlined box.
    painter.setPen(black);
    painter.setBrush(QColor(128, 128, 128));
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    const int x1 = ValueToPixel(m_left);
    const int x2 = ValueToPixel(m_right);

    auto drawRaisedEdge = [&](const QRect& box) {
        const int l = box.x();
        const int t = box.y();
        const int r = box.x() + box.width();
        const int b = box.y() + box.height();
        painter.setPen(highlight);
        painter.drawPolyline(QPolygon({QPoint(l, b), QPoint(l, t), QPoint(r, t)}));
        painter.setPen(shadow);
        painter.drawPolyline(QPolygon({QPoint(r, t), QPoint(r, b), QPoint(l, b)}));
    };
    auto drawTriangle = [&](const QPoint& p1, const QPoint& p2, const QPoint& p3) {
        painter.setPen(black);
        painter.setBrush(Qt::black);
        painter.drawPolygon(QPolygon({p1, p2, p3}));
    };

    // Left thumb; flat while it is dragged. Its triangle points right, into the selection.
    painter.setPen(black);
    painter.setBrush(face);
    painter.drawRect(QRect(x1, 0, a - 1, h - 1));
    if (!(m_dragging && m_dragPart == kLeftThumb))
        drawRaisedEdge(m_leftBox);
    drawTriangle(QPoint(x1 + a / 3, h / 3), QPoint(x1 + a / 3, 2 * h / 3), QPoint(x1 + 2 * a / 3, h / 2));

    // Right thumb; flat while it is dragged. Its triangle points left, into the selection.
    painter.setPen(black);
    painter.setBrush(face);
    painter.drawRect(QRect(x2 + a, 0, a - 1, h - 1));
    if (!(m_dragging && m_dragPart == kRightThumb))
        drawRaisedEdge(m_rightBox);
    drawTriangle(
        QPoint(x2 + a + 2 * a / 3, h / 3), QPoint(x2 + a + 2 * a / 3, 2 * h / 3), QPoint(x2 + a + a / 3, h / 2));

    // Selection between the thumbs, white, no outline.
    const QRect selection = BoxFromEdges(x1 + a + 1, 1, x2 + a, h - 1);
    if (selection.width() > 0 && selection.height() > 0)
        painter.fillRect(selection, Qt::white);

    // Dotted focus rectangle inside the selection.
    if (hasFocus()) {
        const QRect focus = selection.adjusted(3, 3, -3, -3);
        if (focus.width() > 1 && focus.height() > 1) {
            painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(focus.adjusted(0, 0, -1, -1));
        }
    }
}

void CRangeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    update();
    if (m_dragging)
        return;
    if (!m_metricsKnown) {
        UpdateMetrics();
        UpdateThumbBoxes();
    }
    // Nothing to drag along a track without extent.
    if (!HasTrack())
        return;

    const QPoint pos = event->position().toPoint();
    const QRect middle = BoxFromEdges(m_leftBox.x() + m_leftBox.width() + 1, 0, m_rightBox.x() - 1, height());
    QRect hit;
    if (m_leftBox.contains(pos)) {
        m_dragPart = kLeftThumb;
        hit = m_leftBox;
    } else if (m_rightBox.contains(pos)) {
        m_dragPart = kRightThumb;
        hit = m_rightBox;
    } else if (middle.contains(pos)) {
        m_dragPart = kBothThumbs;
        hit = middle;
    } else {
        return;
    }
    m_dragging = true;
    m_dragOffset = pos - BoxCentre(hit);
    // The toolkit keeps sending moves to this widget while the button is held (implicit grab).
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !HasTrack())
        return;
    const int p = event->position().toPoint().x() - m_dragOffset.x();
    const int a = m_thumbWidth;
    const double w = m_trackLength;
    const double extent = m_max - m_min;

    switch (m_dragPart) {
    case kLeftThumb:
        m_left = m_min + static_cast<double>(p - a / 2) / w * extent;
        if (m_left >= m_right)
            m_left = m_right;
        if (m_left <= m_min)
            m_left = m_min;
        emit rangeChanging(kLeftThumb);
        break;
    case kRightThumb:
        m_right = m_min + static_cast<double>(p - (3 * a) / 2) / w * extent;
        if (m_right <= m_left)
            m_right = m_left;
        if (m_right >= m_max)
            m_right = m_max;
        emit rangeChanging(kRightThumb);
        break;
    default: {
        const double d = m_right - m_left;
        const double c = static_cast<double>(p - a) / w * extent;
        m_left = m_min + c - d / 2;
        m_right = m_min + c + d / 2;
        if (m_left <= m_min) {
            m_left = m_min;
            m_right = m_min + d;
        }
        if (m_right >= m_max) {
            m_right = m_max;
            m_left = m_max - d;
        }
        emit rangeChanging(kBothThumbs);
        break;
    }
    }
    update();
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    emit rangeChanged();
    update();
}

void CRangeSlider::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || (mods & Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_metricsKnown)
        UpdateMetrics();
    const bool shift = (mods & Qt::ShiftModifier) != 0;

    // One key press moves by one pixel's worth of value.
    const double step = m_trackLength > 0 ? (m_max - m_min) / m_trackLength : 0.0;
    if (step != 0.0) {
        int pl = static_cast<int>((m_left - m_min) * (1 / step) + 0.5);
        int pr = static_cast<int>((m_right - m_min) * (1 / step) + 0.5);
        const int delta = key == Qt::Key_Left ? -1 : 1;
        if (!shift)
            pl += delta;
        pr += delta;
        // With Shift only the right thumb moves, and it may pass the left one.
        if (pl >= 0 && pr <= m_trackLength) {
            m_left = m_min + pl * step;
            m_right = m_min + pr * step;
        }
    }
    emit rangeChanging(shift ? kLeftThumb : kBothThumbs);
    update();
    event->accept();
}

void CRangeSlider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CRangeSlider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace velmora
