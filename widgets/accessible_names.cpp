#include "widgets/accessible_names.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace velmora {

namespace {

// "&Width:" says "Width".
QString Spoken(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

// Names this helper gave, so that a new language renames them and a name set outright stays.
constexpr const char* kGivenName = "velmoraGivenAccessibleName";

void Name(QWidget* control, const QString& name)
{
    if (name.isEmpty())
        return;
    if (!control->accessibleName().isEmpty() && !control->property(kGivenName).toBool())
        return;
    control->setAccessibleName(name);
    control->setProperty(kGivenName, true);
}

}  // namespace

void NameControlsForScreenReaders(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (QWidget* buddy = label->buddy())
            Name(buddy, Spoken(label->text()));
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text().isEmpty())
            Name(button, Spoken(button->toolTip().section(QLatin1Char('\n'), 0, 0)));
}

}  // namespace velmora
