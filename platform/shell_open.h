#pragma once
// Opens an address (a web page, a file or a folder) with the desktop's own handler.
#include <QString>

namespace velmora {

// Result codes in the range the callers know: a value greater than 32 means the address was
// handed to a program; smaller values name the failure.
enum OpenLinkResult {
    kOpenLinkFileNotFound = 2,    // an empty address
    kOpenLinkNoAssociation = 31,  // nothing on this desktop opens such an address
    kOpenLinkOk = 42,
};

// The desktop's URL handler first; if it refuses, the desktop's opener program started with the
// address as its one argument (never through a shell).
int OpenLink(const QString& address);

}  // namespace velmora
