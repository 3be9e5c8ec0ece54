/*
 * Matches a stored profile description against a fixed English list and translates it only on an
 * exact match. The same table feeds both functions, so what shippedProfileDescriptions returns is
 * what shownProfileDescription recognises. Neither keeps any state; the translation is looked up
 * anew on each call.
 */
#include "settings/shipped_profiles.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// Must stay equal to the context written in each QT_TRANSLATE_NOOP below: Qt finds a translation
// by context and source text together, and a mismatch would leave the English text showing.
constexpr const char* kContext = "velmora::ShippedProfiles";

// As resources/dist/profiles.ini writes them; listed here so that the translation tools find them.
constexpr const char* kDescriptions[] = {
    QT_TRANSLATE_NOOP("velmora::ShippedProfiles", "Every phone: 128 x 96, 25 fps, 118 kbps"),
    QT_TRANSLATE_NOOP("velmora::ShippedProfiles", "Older phones: QCIF 176 x 144, 15 fps, 96 kbps (H.263)"),
    QT_TRANSLATE_NOOP("velmora::ShippedProfiles", "Most phones: QCIF 176 x 144, 25 fps, 128 kbps"),
    QT_TRANSLATE_NOOP("velmora::ShippedProfiles", "Picture messages (MMS): 128 x 96, 15 fps, 48 kbps"),
    QT_TRANSLATE_NOOP("velmora::ShippedProfiles", "Large screens: CIF 352 x 288, 25 fps, 384 kbps (Mpeg4 recommended)"),
    QT_TRANSLATE_NOOP("velmora::ShippedProfiles", "Smartphones: QVGA 320 x 240, 25 fps, 320 kbps"),
    QT_TRANSLATE_NOOP("velmora::ShippedProfiles", "Video calls and streaming: QCIF 176 x 144, 15 fps, 64 kbps"),
    QT_TRANSLATE_NOOP(
        "velmora::ShippedProfiles", "4G feature phones: QVGA 320 x 240, 15 fps, H.264 256 kbps, AAC 32 kbps"),
    QT_TRANSLATE_NOOP("velmora::ShippedProfiles",
        "Music on phones since 2007: QCIF 176 x 144, 15 fps, H.264 128 kbps, AAC stereo 48 kbps"),
};

}  // namespace

QStringList shippedProfileDescriptions()
{
    QStringList list;
    for (const char* text : kDescriptions)
        list << QString::fromUtf8(text);
    return list;
}

QString shownProfileDescription(const QString& stored)
{
    // One changed character, even a space, makes the text the user's own, and it comes back
    // untranslated.
    for (const char* text : kDescriptions)
        if (stored == QLatin1String(text))
            return QCoreApplication::translate(kContext, text);
    return stored;
}

}  // namespace velmora
