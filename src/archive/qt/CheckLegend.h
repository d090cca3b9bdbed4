#pragma once
// What the title check's marks on the shell list mean: a short legend to
// put under the list, and a tooltip on each marked row.
#include <QWidget>

namespace vt {

class ShellList;

// One line of the marks and their meanings ("CHECKLEGEND"), hidden until
// a check has marked the list.
QWidget* MakeCheckLegend(QWidget* parent);

// Each row with a mark of the title check gets a tooltip that says what it
// means (CheckStateHint); other rows keep none.
void InstallCheckHints(ShellList* list);

} // namespace vt
