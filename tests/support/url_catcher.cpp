/*
 * Registers this object with QDesktopServices as the handler for one scheme and unregisters it on
 * destruction.
 */
#include "tests/support/url_catcher.h"

#include <QDesktopServices>

namespace velmora::test {

UrlCatcher::UrlCatcher(const QString& scheme) : m_scheme(scheme)
{
    QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlCatcher::~UrlCatcher() { QDesktopServices::unsetUrlHandler(m_scheme); }

}  // namespace velmora::test
