/*
 * An overlay parented to the viewport filters the events of both the view and the viewport, and on
 * each relevant one refits itself, shows or hides with the view's focus and comes back to the top.
 */
#include "widgets/focus_outline.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace velmora {

namespace {

// Lies over the view's viewport, lets every mouse event through and paints only its border.
class FocusOutline : public QWidget {
public:
    explicit FocusOutline(QAbstractScrollArea* view) : QWidget(view->viewport()), view_(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        view->installEventFilter(this);
        // The viewport is watched too, because a scroll bar that appears can narrow it while the
        // view keeps its size.
        view->viewport()->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::PaletteChange:
            follow();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The pen reaches one pixel to each side of its path, so the inset keeps the stroke
        // inside: at width 100 it covers 0 to 2 and 98 to 100.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    void follow()
    {
        setGeometry(view_->viewport()->rect());
        setVisible(view_->hasFocus());
        raise();
    }
    QAbstractScrollArea* view_;
};

}  // namespace

void ShowFocusOutline(QAbstractScrollArea* view)
{
    new FocusOutline(view);  // a child of the view's viewport, which deletes it
}

}  // namespace velmora
