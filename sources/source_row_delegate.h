#pragma once
// Paints the rows of the source list: the row frame with the file's thumbnail in it, then the
// multi-line description on a background that alternates between rows and shows the selection.
#include <QPixmap>
#include <QStyledItemDelegate>

namespace velmora {

class SourceList;

class SourceRowDelegate : public QStyledItemDelegate {
public:
    // Picture frame drawn behind every thumbnail, and the offset of the thumbnail inside it.
    static constexpr int kFrameWidth = 107;
    static constexpr int kFrameHeight = 82;
    static constexpr int kThumbnailLeft = 9;
    static constexpr int kThumbnailTop = 7;
    static constexpr int kTextIndent = 13;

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

private:
    const SourceList& list_;
    QPixmap frame_;
};

}  // namespace velmora
