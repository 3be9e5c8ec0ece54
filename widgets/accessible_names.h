#pragma once
// Names a screen reader says for the controls of a window. A control that a label stands beside
// is named by the label's words (its buddy), an image button by what its tooltip says it does;
// a name given outright (accessibleName) stays.
class QWidget;

namespace velmora {

// Names every control of `window` that has no name yet, from the buddies of its labels and the
// tooltips of its image buttons. Called once the window's texts are in place, and again after
// they change language.
void NameControlsForScreenReaders(QWidget* window);

}  // namespace velmora
