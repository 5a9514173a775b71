#pragma once
// The common set-up of a list view whose delegate paints each row itself:
// no selection, editing or frame, on the window's own background, following
// the pointer for hover looks and reached by Tab only, so a click leaves the
// keyboard where it was.
class QListView;

namespace PaintedList {
void setUp(QListView* view);
}  // namespace PaintedList
