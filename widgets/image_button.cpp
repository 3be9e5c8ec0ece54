/*
 * Images are turned into pixmaps once, when they are set, and kept in one slot per state. Mouse,
 * focus and window events only change the hover flag and ask for a repaint; the paint code then
 * picks the slot from that flag and the button's down state. A click with a menu attached runs the
 * menu modally, holding the button down meanwhile, and reports the choice by signal. Painting
 * replaces the base class's entirely, so whatever the button shows is drawn here.
 */
#include "widgets/image_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace velmora {

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setAttribute(Qt::WA_Hover);
    // The menu is looked up at click time, so it can be attached, changed or set to null after
    // construction.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_menu)
            showMenu();
    });
}

// Compares colours without their alpha and writes 0, fully transparent, over each match. With key
// (255, 0, 255), pixel 0xFFFF00FF masks to 0x00FF00FF and is cleared. An invalid key leaves the
// image's own alpha as it is, and a null image gives a null pixmap.
QPixmap CImageButton::keyedOut(const QImage& image, QColor key)
{
    if (image.isNull())
        return {};
    // The 32-bit format is what lets each scan line be read and written as an array of QRgb.
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (key.isValid()) {
        const QRgb clear = key.rgb() & 0x00FFFFFF;
        for (int y = 0; y < argb.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                if ((line[x] & 0x00FFFFFF) == clear)
                    line[x] = 0;
            }
        }
    }
    return QPixmap::fromImage(argb);
}

bool CImageButton::SetIconImage(const QString& path) { return SetIconImage(QImage(path)); }

bool CImageButton::SetIconImage(const QImage& image)
{
    // The invalid colour means no pixel is keyed out. All slots are overwritten even if the image
    // is null, so a failed load also removes the earlier picture.
    const QPixmap pixmap = keyedOut(image, QColor());
    for (QPixmap& slot : m_images)
        slot = pixmap;
    update();
    return !pixmap.isNull();
}

bool CImageButton::SetStateBitmaps(const QString& hover, QColor hoverKey, const QString& normal, QColor normalKey,
    const QString& pressed, QColor pressedKey)
{
    return SetStateBitmaps(QImage(hover), hoverKey, QImage(normal), normalKey, QImage(pressed), pressedKey);
}

bool CImageButton::SetStateBitmaps(const QImage& hover, QColor hoverKey, const QImage& normal, QColor normalKey,
    const QImage& pressed, QColor pressedKey)
{
    m_images[kHover] = keyedOut(hover, hoverKey);
    m_images[kNormal] = keyedOut(normal, normalKey);
    m_images[kPressed] = keyedOut(pressed, pressedKey);
    update();
    // The slots are already replaced by now: false means at least one is empty, not that the old
    // images were kept.
    return !m_images[kHover].isNull() && !m_images[kNormal].isNull() && !m_images[kPressed].isNull();
}

void CImageButton::SetTip(const QString& text, bool active) { setToolTip(active ? text : QString()); }

void CImageButton::SetTransparent(bool on)
{
    m_transparent = on;
    setAttribute(Qt::WA_NoSystemBackground, on);
    setAutoFillBackground(!on);
    update();
}

void CImageButton::SetBorder(bool on)
{
    m_border = on;
    update();
}

void CImageButton::SetHandCursor() { setCursor(Qt::PointingHandCursor); }

// Only the pointer is kept, so the menu must stay alive while attached.
void CImageButton::AttachMenu(QMenu* menu) { m_menu = menu; }

void CImageButton::SetMenuCallback(int value)
{
    m_hasCallback = true;
    m_callbackValue = value;
}

// Runs after the click's release, when the button is already up again, so it is set down by hand
// for as long as the menu is open.
void CImageButton::showMenu()
{
    setFocus(Qt::MouseFocusReason);
    setDown(true);
    // Sent before exec(), which blocks until the menu closes, so a directly connected slot can
    // still adjust the menu's entries.
    if (m_hasCallback)
        emit menuOpening(m_callbackValue);
    QAction* chosen = m_menu->exec(mapToGlobal(rect().bottomLeft()));
    setDown(false);
    // The pointer may have moved anywhere while the menu was open, so the hover state is taken
    // afresh from its position.
    setOver(rect().contains(mapFromGlobal(QCursor::pos())));
    // Null when the menu was dismissed without a choice; then no command is sent.
    if (chosen)
        emit menuCommand(chosen->data().toInt());
}

// Pressed wins over hover, and hover over normal. A state with no image falls through to the next:
// pressed without its own image shows the hover one while the mouse is over, otherwise the normal
// one.
QPixmap CImageButton::CurrentImage() const
{
    if (isDown() && !m_images[kPressed].isNull())
        return m_images[kPressed];
    if (m_over && !m_images[kHover].isNull())
        return m_images[kHover];
    return m_images[kNormal];
}

QSize CImageButton::sizeHint() const
{
    // Sizes are in device-independent pixels: a 64-pixel image at ratio 2 counts as 32.
    QSize size = m_images[kNormal].isNull() ? QSize(16, 16) : m_images[kNormal].deviceIndependentSize().toSize();
    if (!text().isEmpty()) {
        const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
        // Takes the larger of image and text, not their sum. A 32x32 image with 50x14 text gives
        // 56x32, and the final margin makes it 60x36.
        size = size.expandedTo(textSize + QSize(6, 4));
    }
    return size + QSize(4, 4);
}

QSize CImageButton::minimumSizeHint() const { return sizeHint(); }

void CImageButton::setOver(bool over)
{
    if (m_over == over)
        return;
    m_over = over;
    update();
}

void CImageButton::enterEvent(QEnterEvent* event)
{
    // A drag that started elsewhere does not light the button up.
    if (!(QApplication::mouseButtons() & Qt::LeftButton) || m_over)
        setOver(true);
    QPushButton::enterEvent(event);
}

void CImageButton::leaveEvent(QEvent* event)
{
    setOver(false);
    QPushButton::leaveEvent(event);
}

void CImageButton::focusOutEvent(QFocusEvent* event)
{
    // Drops the highlight even if the pointer is still inside; a later enter event or the end of
    // the menu can bring it back.
    setOver(false);
    QPushButton::focusOutEvent(event);
}

void CImageButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        setOver(false);
    if (event->type() == QEvent::EnabledChange)
        update();
    QPushButton::changeEvent(event);
}

void CImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    const QPalette& pal = palette();
    const bool pressed = isDown();
    const bool enabled = isEnabled();

    // Background: the parent shows through in transparent mode.
    if (!m_transparent)
        painter.fillRect(area, pal.color(QPalette::Button));
    if (!isFlat() && (hasFocus() || isDefault())) {
        painter.setPen(Qt::black);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }

    // Border.
    if (isFlat()) {
        if (m_border && (pressed || m_over)) {
            // Light from the top left makes the edge look raised; swapping the two colours makes
            // it look sunken.
            const QColor topLeft = pressed ? pal.color(QPalette::Dark) : pal.color(QPalette::Light);
            const QColor bottomRight = pressed ? pal.color(QPalette::Light) : pal.color(QPalette::Dark);
            const QRect r = area.adjusted(0, 0, -1, -1);
            painter.setPen(topLeft);
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(bottomRight);
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
    } else {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    }

    // Image and text both move by this pixel while pressed, so they sink together.
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint(0, 0);

    // Image, centred when there is no text.
    QPixmap image = CurrentImage();
    if (!image.isNull()) {
        if (!enabled) {
            QStyleOption option;
            option.initFrom(this);
            image = style()->generatedIconPixmap(QIcon::Disabled, image, &option);
        }
        const QSize size = image.deviceIndependentSize().toSize();
        QRect target(QPoint(0, 0), size);
        if (text().isEmpty())
            target.moveCenter(area.center());
        else
            target.moveTopLeft(QPoint(area.left() + 3, area.center().y() - size.height() / 2));
        painter.drawPixmap(target.translated(shift), image);
    }

    // Text, centred; embossed while disabled.
    if (!text().isEmpty()) {
        const QRect textArea = area.translated(shift);
        if (enabled) {
            painter.setPen(pal.color(QPalette::ButtonText));
            painter.drawText(textArea, Qt::AlignCenter | Qt::TextShowMnemonic, text());
        } else {
            // The light copy goes first, one pixel down and right, so that the dark text lands on
            // top and leaves it showing as an edge.
            painter.setPen(pal.color(QPalette::Light));
            painter.drawText(textArea.translated(1, 1), Qt::AlignCenter | Qt::TextShowMnemonic, text());
            painter.setPen(pal.color(QPalette::Dark));
            painter.drawText(textArea, Qt::AlignCenter | Qt::TextShowMnemonic, text());
        }
    }

    if (!isFlat() && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = area.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    // A flat image button has no bevel to carry the style's focus frame: the keyboard's place is
    // a ring in the highlight colour around the picture.
    if (isFlat() && hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // Drawn last so that the picture cannot cover it; the inset of one is half the pen's
        // width, which keeps the ring inside the widget.
        painter.drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 4, 4);
    }
}

}  // namespace velmora
