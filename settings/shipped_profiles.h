#pragma once
// The descriptions of the profiles that come with the program, in the user's language. A
// profile file holds them in English; a description the user wrote or changed is shown as it is.
#include <QString>
#include <QStringList>

namespace velmora {

// Every description of the shipped profiles file, in English, as the file holds it.
QStringList shippedProfileDescriptions();

// `stored` in the user's language when it is a shipped description, else `stored` itself.
QString shownProfileDescription(const QString& stored);

}  // namespace velmora
