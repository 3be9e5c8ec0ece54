#include "tests/app/window_titles/x_server.h"

#include "tests/support/announcing_process.h"

namespace velmora::test {

XServer::~XServer() { stopProcess(process_); }

bool XServer::start(QString* error)
{
    // "-displayfd 1": the server chooses a free display and writes its number to its standard
    // output once it accepts connections.
    QString number;
    if (!startAnnouncingProcess(process_, QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")},
            &number, error))
        return false;
    display_ = QLatin1Char(':') + number;
    return true;
}

}  // namespace velmora::test
