/*
 * A text label that acts as a web link: it paints its text in a link, visited or hover colour and
 * opens its address on a left click. Changes of state go through applyLook, which sets font and
 * palette and then fits the widget to its text. Text and address are paired once, at the first
 * showing or an earlier call of Attach.
 */
#include "widgets/link_label.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "platform/prompts.h"
#include "platform/shell_open.h"

namespace velmora {

CLinkLabel::CLinkLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyLook();
}

// Fills whichever of text and address is empty from the other. It works only once, so an address
// emptied later stays empty even when the label is shown again.
void CLinkLabel::Attach()
{
    if (m_attached)
        return;
    m_attached = true;
    if (m_address.isEmpty())
        m_address = text();
    else if (text().isEmpty())
        setText(m_address);
    setToolTip(m_address);
    applyLook();
}

void CLinkLabel::showEvent(QShowEvent* event)
{
    Attach();
    QLabel::showEvent(event);
}

void CLinkLabel::SetAddress(const QString& address)
{
    m_address = address;
    setToolTip(m_address);
    fitToText();
}

void CLinkLabel::SetUnderline(int mode)
{
    m_underline = mode;
    applyLook();
}

void CLinkLabel::SetColours(QColor link, QColor visited, QColor hover)
{
    m_link = link;
    m_visitedColour = visited;
    m_hover = hover;
    applyLook();
}

// Hover hides the visited colour, so a visited link looks like any other while the pointer is over
// it.
QColor CLinkLabel::CurrentColour() const
{
    if (m_over)
        return m_hover;
    return m_visited ? m_visitedColour : m_link;
}

void CLinkLabel::applyLook()
{
    QFont f = font();
    // A mode other than these two leaves the text without underline.
    f.setUnderline(m_underline == kUnderlineAlways || (m_underline == kUnderlineHover && m_over));
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, CurrentColour());
    setPalette(pal);
    fitToText();
}

void CLinkLabel::fitToText()
{
    // Measured with the underlined font, so the size does not change while hovering.
    QFont underlined = font();
    underlined.setUnderline(true);
    const QSize textSize = QFontMetrics(underlined).size(Qt::TextSingleLine, text());
    const QMargins m = contentsMargins();
    // The size is fixed, so a new text does not resize the label until this runs again.
    setFixedSize(textSize + QSize(m.left() + m.right(), m.top() + m.bottom()));
}

void CLinkLabel::enterEvent(QEnterEvent* event)
{
    m_over = true;
    applyLook();
    QLabel::enterEvent(event);
}

void CLinkLabel::leaveEvent(QEvent* event)
{
    m_over = false;
    applyLook();
    QLabel::leaveEvent(event);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing the button outside the label cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_address.isEmpty())
        return;
    // Cleared before the look is applied again, because the hover colour would otherwise cover the
    // visited one.
    m_over = false;
    const int result = OpenLink(m_address);
    // Results up to 32 are failures, which ErrorText puts into words. The link then keeps its
    // former visited state.
    if (result > 32) {
        m_visited = true;
        applyLook();
    } else {
        applyLook();
        QApplication::beep();
        prompts().message(
            this, tr("Unable to open hyperlink:\n\n") + ErrorText(result), QMessageBox::Warning, QMessageBox::Ok);
    }
    // Sent after failures too, once the message is closed, so a receiver has to check the value.
    // An empty address never gets this far.
    emit linkOpened(result);
}

// Draws the text itself as a single plain line, in the same layout that fitToText measures.
void CLinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(CurrentColour());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
}

QString CLinkLabel::ErrorText(int code)
{
    switch (code) {
    case 0: return tr("The operating system is out\nof memory or resources.");
    case 2: return tr("The specified file was not found.");
    case 3: return tr("The specified path was not found.");
    case 5: return tr("The operating system denied\naccess to the specified file.");
    case 8: return tr("There was not enough memory to complete the operation.");
    case 11: return tr("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26: return tr("A sharing violation occurred. ");
    case 27: return tr("The filename association is\nincomplete or invalid.");
    case 28: return tr("The DDE transaction could not\nbe completed because the request timed out.");
    case 29: return tr("The DDE transaction failed.");
    case 30:
        return tr("The DDE transaction could not\nbe completed because other DDE "
                  "transactions\nwere being processed.");
    case 31: return tr("There is no application associated\nwith the given filename extension.");
    case 32: return tr("The specified dynamic-link library was not found.");
    // A code without a text of its own is shown by number: 77 gives "Unknown Error (77) occurred."
    default: return tr("Unknown Error (%1) occurred.").arg(code);
    }
}

}  // namespace velmora
