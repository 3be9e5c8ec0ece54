#pragma once
// A plain-text account of what the running window found and holds, for checking an installed
// or unpacked program from a script: VELMORA3GP_REPORT set in the environment makes the
// program print it on standard output after start-up and after every hand-over of files, and
// the value "quit" closes the window (as its close box does) after the first one.
#include <QString>

namespace velmora {

class MainDialog;

// Lines:
//   assets <folder the read-only files are read from>
//   skin loaded|missing
//   help <path of the help overview page> found|missing
//   font <family>         (the family the window's texts are drawn in)
//   cut <control> <text>  (one per shown label or button too narrow for its whole text)
//   row <path>            (one per row of the source list, in row order)
//   end
QString startupReport(MainDialog& window, bool skinLoaded);

}  // namespace velmora
