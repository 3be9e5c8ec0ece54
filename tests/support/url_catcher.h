#pragma once
// Takes the place of the desktop's browser or file manager for one URL scheme while it lives,
// and keeps what it was asked to open.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace velmora::test {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString& scheme);
    ~UrlCatcher() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QString m_scheme;
};

}  // namespace velmora::test
