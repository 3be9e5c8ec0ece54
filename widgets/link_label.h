#pragma once
// A text label that opens an address when clicked: link colour before a visit, visited colour
// after a successful one, hover colour and (by default) underline while the mouse is over it.
// The tooltip shows the address.
#include <QColor>
#include <QLabel>

namespace velmora {

class CLinkLabel : public QLabel {
    Q_OBJECT
public:
    enum Underline { kUnderlineHover = -1, kUnderlineNever = 0, kUnderlineAlways = 1 };

    explicit CLinkLabel(QWidget* parent = nullptr);

    // Finishes the set-up once the label has its text: an empty address takes the text, an
    // empty text shows the address; the label is then fitted to its text. Runs by itself when
    // the label is first shown; calling it again does nothing.
    void Attach();

    void SetAddress(const QString& address);
    QString Address() const { return m_address; }

    void SetUnderline(int mode);
    void SetColours(QColor link, QColor visited, QColor hover);

    bool IsOver() const { return m_over; }
    bool IsVisited() const { return m_visited; }
    QColor CurrentColour() const;

    // The message for an address that could not be opened, by result code.
    static QString ErrorText(int code);

signals:
    // After every click on a non-empty address, with the opener's result.
    void linkOpened(int result);

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Draws its own text, so that a skin never takes the link colours away.
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();
    void fitToText();

    QString m_address;
    QColor m_link{0, 0, 238};
    QColor m_visitedColour{85, 26, 139};
    QColor m_hover{255, 0, 0};
    bool m_over = false;
    bool m_visited = false;
    bool m_attached = false;
    int m_underline = kUnderlineHover;
};

}  // namespace velmora
