#pragma once

// Answers the message boxes of the code under test as they show, also inside the loops of
// boxes that the user-interface thread runs itself, or holds one open for the test to answer
// later, and keeps their texts.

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

    // An answer that leaves the box open, for the test to answer it later (answer_held).
    static constexpr int hold = 0;

    // The answers, in order; IDOK (Yes) once they run out.
    std::deque<int> answers;
    // The texts of the boxes answered or held, as they showed them.
    std::vector<std::string> texts;
    // Called as each box shows, before it is answered: what stood then.
    std::function<void()> on_box;

    // Whether the box held last still stands.
    bool held_open() const;
    // Answers the box held last, as its button would; false when it no longer stands.
    bool answer_held(int answer);

private:
    QTimer timer_;
    std::set<ui::HWND> answered_;
    ui::HWND held_ = 0;
};

}  // namespace frame_test
