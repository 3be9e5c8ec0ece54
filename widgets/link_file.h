#pragma once
// The links file "link.ini" beside the program: section "Link", keys "Home page", "Support" and
// "Download decoder", each a web address.
#include <QString>

namespace velmora {

// Reads key from the links file. Returns 0 with the address in text, or 1 after telling the
// user that the file is missing or lacks the key (text is then empty).
int ReadLink(const QString& key, QString& text);

// The same for a links file at another place.
int ReadLinkFrom(const QString& path, const QString& key, QString& text);

}  // namespace velmora
