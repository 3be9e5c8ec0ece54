#pragma once
// A flat push button that paints itself with an icon or with three state images (hover,
// normal, pressed), a tooltip, an optional hand cursor and an optional drop-down menu. In
// transparent mode it leaves its parent's background showing under it.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

class QMenu;

namespace velmora {

class CImageButton : public QPushButton {
    Q_OBJECT
public:
    explicit CImageButton(QWidget* parent = nullptr);

    // One image for every state, drawn at its own size. Returns false when it cannot be loaded
    // (the button is then left without an image).
    bool SetIconImage(const QString& path);
    bool SetIconImage(const QImage& image);

    // Three images; in each, the pixels of its transparent colour are not drawn. An image that
    // cannot be loaded leaves the button without it; one without usable pixels drops them all.
    bool SetStateBitmaps(const QString& hover, QColor hoverKey, const QString& normal, QColor normalKey,
        const QString& pressed, QColor pressedKey);
    bool SetStateBitmaps(const QImage& hover, QColor hoverKey, const QImage& normal, QColor normalKey,
        const QImage& pressed, QColor pressedKey);

    void SetTip(const QString& text, bool active = true);
    void SetTransparent(bool on = true);
    void SetBorder(bool on);
    void SetHandCursor();

    // The menu drops down under the button when it is clicked; the data of the chosen action
    // (an int) comes back as menuCommand. The menu is not owned.
    void AttachMenu(QMenu* menu);
    QMenu* AttachedMenu() const { return m_menu; }
    // menuOpening(value) is sent just before the menu shows.
    void SetMenuCallback(int value);

    bool IsOver() const { return m_over; }
    bool IsTransparent() const { return m_transparent; }
    bool HasBorder() const { return m_border; }
    // The image the button draws in its present state (null when it has none).
    QPixmap CurrentImage() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void menuCommand(int command);
    void menuOpening(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum Image { kHover, kNormal, kPressed, kImageCount };

    void showMenu();
    void setOver(bool over);
    static QPixmap keyedOut(const QImage& image, QColor key);

    QPixmap m_images[kImageCount];
    bool m_transparent = false;
    bool m_border = true;
    bool m_over = false;
    QMenu* m_menu = nullptr;
    bool m_hasCallback = false;
    int m_callbackValue = 0;
};

}  // namespace velmora
