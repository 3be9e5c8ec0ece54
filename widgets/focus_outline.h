#pragma once
// A list draws the keyboard's focus only on its current row, so an empty list (or one with no
// row chosen) showed nothing when Tab reached it. The outline marks the whole view instead.
class QAbstractScrollArea;

namespace velmora {

// Draws a thin outline in the palette's highlight colour inside `view` while it has the focus.
void ShowFocusOutline(QAbstractScrollArea* view);

}  // namespace velmora
