#include "widgets/num_edit.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace velmora {

namespace {

// Digits after the decimal point when the number is written with "%G".
int decimalsOf(float v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%G", static_cast<double>(v));
    const char* point = std::strchr(text, '.');
    if (!point)
        return 0;
    int count = 0;
    for (const char* p = point + 1; *p >= '0' && *p <= '9'; ++p)
        ++count;
    return count;
}

// A key that types, cuts or pastes text: those are the edits the check applies to. Deleting
// with the Delete key and moving the caret are left alone, so the text can still be emptied.
bool changesTextByTyping(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace)
        return true;
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut))
        return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

}  // namespace

CNumEdit::CNumEdit(QWidget* parent)
    : QLineEdit(parent), m_lower(std::numeric_limits<float>::lowest()), m_upper(std::numeric_limits<float>::max())
{}

void CNumEdit::noteDecimals(float v)
{
    const int d = decimalsOf(v);
    if (d > m_decimals)
        m_decimals = d;
}

bool CNumEdit::SetNumber(float v)
{
    if (v < m_lower || v > m_upper)
        return false;
    noteDecimals(v);
    // Written without the user's locale so that the text always reads back the same way.
    setText(QString::asprintf("%.*fKBPS", m_decimals, static_cast<double>(v)));
    return true;
}

int CNumEdit::CheckText(const QString& text, float lower, float upper, float* value)
{
    std::string s = text.toStdString();
    while (!s.empty() && std::strchr("KBPS", s.back()) && s.back() != '\0')
        s.pop_back();

    const char* p = s.c_str();
    const char* end = p + s.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    if (p < end && *p == '+')
        ++p;
    float v = 0.0f;
    const auto result = std::from_chars(p, end, v, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument || v != v)  // no number, or "nan"
        return kTextNotANumber;
    if (value)
        *value = v;
    if (result.ec == std::errc::result_out_of_range || v < lower || v > upper)
        return kTextOutOfLimits;
    return result.ptr == end ? kTextValid : kTextNotANumber;
}

int CNumEdit::CheckText() const { return CheckText(text(), m_lower, m_upper); }

float CNumEdit::GetNumber() const
{
    float v = 0.0f;
    return CheckText(text(), m_lower, m_upper, &v) == kTextValid ? v : 0.0f;
}

void CNumEdit::SetLimits(float lower, float upper)
{
    m_lower = lower;
    m_upper = upper;
}

void CNumEdit::StepBy(float count)
{
    float v = GetNumber() + count * m_step;
    if (v > m_upper)
        v = m_upper;
    else if (v < m_lower)
        v = m_lower;
    SetNumber(v);
}

void CNumEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    if (!changesTextByTyping(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const float before = GetNumber();
    QLineEdit::keyPressEvent(event);
    float now = 0.0f;
    if (CheckText(text(), m_lower, m_upper, &now) != kTextValid) {
        SetNumber(before);
        selectAll();
    } else {
        noteDecimals(now);
    }
}

}  // namespace velmora
