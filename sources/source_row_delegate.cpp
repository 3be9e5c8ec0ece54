/*
 * Paints each row as a framed thumbnail on the left with the description beside it, and tells the
 * view how tall the row must be. The text comes from the model, while the path and thumbnail are
 * looked up in the SourceList by row index. paint and sizeHint both take their text from ShownText
 * and use the same wrap flags, so a change to the packing reaches drawing and measuring alike.
 */
#include "sources/source_row_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QStyle>

#include "base/debug_log.h"
#include "sources/media_probing.h"
#include "sources/source_list.h"

namespace velmora {

namespace {

// Row texts carry "\r\n" line ends; the painter wants plain "\n".
QString DisplayText(const QModelIndex& index)
{
    QString text = index.data(Qt::DisplayRole).toString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// Shared by drawing and measuring; different flags would make the measured height disagree with
// the drawn text.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
const QLatin1String kBetweenParts("   ");

}  // namespace

QRect SourceRowDelegate::ShownThumbnailRect()
{
    // Multiplies before dividing, as 55 / 82 alone would be 0 in integers. The left offset 9
    // becomes 495 / 82 = 6 and the top offset 7 becomes 385 / 82 = 4.
    const auto shown = [](int length) { return length * kShownFrameHeight / kFrameHeight; };
    return {shown(kThumbnailLeft), shown(kThumbnailTop), shown(kThumbnailWidth), shown(kThumbnailHeight)};
}

// Fills lines greedily in the given order: with A and B fitting together but not C, the result is
// the path, then A and B on one line, then C.
QStringList SourceRowDelegate::PackedLines(
    const QStringList& lines, const QString& path, const QFontMetrics& metrics, int width)
{
    QStringList packed;
    QStringList rest = lines;
    // The path names the row: it leads, on a line of its own.
    if (!path.isEmpty() && rest.removeOne(path))
        packed << path;
    QString current;
    for (const QString& line : rest) {
        if (line.isEmpty())
            continue;
        const QString joined = current.isEmpty() ? line : current + kBetweenParts + line;
        // A first part is taken even when it is wider than the row; word wrap breaks it when
        // drawn.
        if (current.isEmpty() || metrics.horizontalAdvance(joined) <= width) {
            current = joined;
        } else {
            packed << current;
            current = line;
        }
    }
    if (!current.isEmpty())
        packed << current;
    return packed;
}

QString SourceRowDelegate::ShownText(const QModelIndex& index, const QFontMetrics& metrics, int width) const
{
    const SourceEntry* entry = list_.entryAt(index.row());
    // Without an entry the path is empty and no line is moved to the front. The split relies on
    // DisplayText having removed the "\r", which would otherwise keep the path from matching its
    // line.
    const QString path = entry ? entry->path : QString();
    return PackedLines(DisplayText(index).split(QLatin1Char('\n')), path, metrics, width).join(QLatin1Char('\n'));
}

SourceRowDelegate::SourceRowDelegate(const SourceList& list, QObject* parent) : QStyledItemDelegate(parent), list_(list)
{}

void SourceRowDelegate::setFrame(const QImage& frame)
{
    frame_ = QPixmap::fromImage(frame);
    // Only pure white becomes transparent; near-white pixels are still drawn.
    if (!frame_.isNull())
        frame_.setMask(frame_.createMaskFromColor(Qt::white));
}

// Rows count from 0, so rows 1, 3 and 5 get the grey shade. Colours come from the Active group, so
// they do not change when the window loses activation.
SourceRowDelegate::RowColours SourceRowDelegate::ColoursFor(
    int row, bool selected, bool listHasFocus, const QPalette& palette)
{
    if (!selected) {
        const QColor background =
            row % 2 == 1 ? QColor(242, 242, 245) : palette.color(QPalette::Active, QPalette::Base);
        return {background, palette.color(QPalette::Active, QPalette::ButtonText)};
    }
    // The selection in the palette's own highlight: a pale blue under the highlight's white text
    // hardly marked the row (and read at under 2:1).
    if (listHasFocus)
        return {palette.color(QPalette::Active, QPalette::Highlight),
            palette.color(QPalette::Active, QPalette::HighlightedText)};
    return {palette.color(QPalette::Active, QPalette::Button), palette.color(QPalette::Active, QPalette::ButtonText)};
}

void SourceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    DebugLog(kLogDebug, "VideoItemData index nItem=%d in OnCustomdrawList", row);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool listHasFocus = view && view->hasFocus();
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = option.state & QStyle::State_HasFocus;

    // The view reuses this painter for other rows, so font, pen and hints must be restored at the
    // end.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect iconRect(option.rect.topLeft(), QSize(kShownFrameWidth, kShownFrameHeight));
    // The frame's white surroundings stay the list's own background.
    painter->fillRect(QRect(option.rect.left(), option.rect.top(), kShownFrameWidth, option.rect.height()),
        option.palette.color(QPalette::Active, QPalette::Base));
    if (!frame_.isNull())
        painter->drawPixmap(iconRect, frame_);
    // With no entry or no thumbnail, the frame is left empty.
    if (const SourceEntry* entry = list_.entryAt(row); entry && !entry->thumbnail.isNull())
        painter->drawImage(ShownThumbnailRect().translated(iconRect.topLeft()), entry->thumbnail);

    QRect label = option.rect;
    label.setLeft(option.rect.left() + kShownFrameWidth);
    const RowColours colours = ColoursFor(row, selected, listHasFocus, option.palette);
    painter->fillRect(label, colours.background);
    painter->setPen(colours.text);
    painter->setFont(option.font);
    const QRect textRect = label.adjusted(kTextIndent, 1, 0, 0);
    painter->drawText(textRect, kTextFlags, ShownText(index, QFontMetrics(option.font), textRect.width()));
    if (listHasFocus && focused) {
        QStyleOptionFocusRect focus;
        focus.rect = label;
        focus.state = QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = colours.background;
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

QSize SourceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // At least the frame's height; taller when the description needs more lines.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    // A viewport 400 wide leaves 400 - 71 - 9 = 320 for text; the minimum of 50 keeps the wrap
    // width positive in a very narrow list.
    const int textWidth = std::max(50, width - kShownFrameWidth - kTextIndent);
    const QFontMetrics metrics(option.font);
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, textWidth, 10000), kTextFlags, ShownText(index, metrics, textWidth));
    // Text 30 high gives 34, so the frame's 55 wins; text 60 high gives a row of 64.
    return {width, std::max(kShownFrameHeight, needed.height() + 4)};
}

}  // namespace velmora
