#pragma once
// Paints the rows of the source list: the row frame with the file's thumbnail in it, then the
// multi-line description on a background that alternates between rows and shows the selection.
#include <QPixmap>
#include <QStyledItemDelegate>

namespace velmora {

class SourceList;

class SourceRowDelegate : public QStyledItemDelegate {
public:
    // Picture frame drawn behind every thumbnail (the bitmap's size), and the offset of the
    // thumbnail inside it.
    static constexpr int kFrameWidth = 107;
    static constexpr int kFrameHeight = 82;
    static constexpr int kThumbnailLeft = 9;
    static constexpr int kThumbnailTop = 7;
    // The frame and its thumbnail are drawn at two thirds of that: three rows fit the list at
    // the window's own size.
    static constexpr int kShownFrameHeight = 55;
    static constexpr int kShownFrameWidth = kFrameWidth * kShownFrameHeight / kFrameHeight;
    static constexpr int kTextIndent = 9;
    // Where the thumbnail is drawn, from the shown frame's corner.
    static QRect ShownThumbnailRect();

    SourceRowDelegate(const SourceList& list, QObject* parent);

    // The frame picture (back.bmp); its white pixels are not drawn.
    void setFrame(const QImage& frame);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Background and text colours of a row: index in the list, whether it is selected, whether
    // the list has the keyboard focus.
    struct RowColours {
        QColor background;
        QColor text;
    };
    static RowColours ColoursFor(int row, bool selected, bool listHasFocus, const QPalette& palette);

    // The row's description as it is drawn: the file's path first, then the other lines, each
    // put after the one before (three spaces apart) while they fit `width` in `metrics`.
    static QStringList PackedLines(
        const QStringList& lines, const QString& path, const QFontMetrics& metrics, int width);

private:
    QString ShownText(const QModelIndex& index, const QFontMetrics& metrics, int width) const;
    const SourceList& list_;
    QPixmap frame_;
};

}  // namespace velmora
