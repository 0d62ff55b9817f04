#pragma once

// Answers the message boxes of the code under test as they show, also inside the loops of
// boxes that the user-interface thread runs itself, and keeps their texts.

#include <QTimer>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/core/win_types.h"

namespace frame_test {

class box_answerer {
public:
    // Looks for a new box every few milliseconds while the user-interface thread serves.
    box_answerer();
    box_answerer(const box_answerer&) = delete;
    box_answerer& operator=(const box_answerer&) = delete;

    // The answers, in order; IDOK (Yes) once they run out.
    std::deque<int> answers;
    // The texts of the boxes answered, as they showed them.
    std::vector<std::string> texts;
    // Called as each box shows, before it is answered: what stood then.
    std::function<void()> on_box;

private:
    QTimer timer_;
    std::set<ui::HWND> answered_;
};

}  // namespace frame_test
