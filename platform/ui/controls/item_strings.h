#pragma once

// What the combo box and the list box share: where a string goes in a sorted list (by its GBK
// bytes, letters compared without case) and the exact-match search.

#include <QString>
#include <functional>

namespace ui {

// The index before which `text` goes among `count` strings in sorted order (after equal ones).
int sorted_position(int count, const std::function<QString(int)>& item, const QString& text);

// The first index after `start` (wrapping round; -1 searches from the top) whose string
// equals `text` without regard to case; -1 when none does.
int find_exact(int count, const std::function<QString(int)>& item, int start, const QString& text);

}  // namespace ui
