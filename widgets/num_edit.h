#pragma once
// A single-line edit that holds one number shown with the unit "KBPS" ("118KBPS"). Typing that
// would leave something other than a number within the limits is undone at once.
#include <QLineEdit>

namespace velmora {

class CNumEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TextCheck { kTextValid = 0, kTextOutOfLimits = 1, kTextNotANumber = 2 };

    explicit CNumEdit(QWidget* parent = nullptr);

    // Refused (false, text unchanged) when v lies outside the limits.
    bool SetNumber(float v);
    // The number in the text when CheckText() is kTextValid, else 0.
    float GetNumber() const;
    void SetLimits(float lower, float upper);
    // Moves the number by count steps, held within the limits.
    void StepBy(float count);
    int CheckText() const;

    void SetStep(float step) { m_step = step; }
    float Step() const { return m_step; }
    float LowerLimit() const { return m_lower; }
    float UpperLimit() const { return m_upper; }
    int Decimals() const { return m_decimals; }

    // The text check on its own, for any text and limits: the trailing unit letters are dropped
    // and the rest read as a number followed by anything. value receives the number read.
    static int CheckText(const QString& text, float lower, float upper, float* value = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void noteDecimals(float v);

    int m_decimals = 0;  // the most decimals ever shown; never shrinks
    float m_step = 1.0f;
    float m_lower;
    float m_upper;
};

}  // namespace velmora
