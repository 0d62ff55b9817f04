#pragma once

// Answering the signing control's dialogs from the user-interface thread while a worker runs
// the call under test, and checking a signature as a verifier does.

#include <QImage>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/core/win_types.h"

namespace signing_test {

// What the test does with each dialog.
struct answers {
    bool pick = true;                       // false: cancel the picker
    int pick_index = -1;                    // the row to choose; -1 keeps the preselected one
    std::optional<std::string> passphrase;  // typed and confirmed; none: cancel the prompt
};

// What the dialogs showed.
struct seen {
    std::vector<std::string> listed;  // the picker's rows
    int preselected = -1;             // the picker's selection as it opened
    int prompts = 0;                  // passphrase prompts shown
    QImage picker, prompt;            // each dialog as it showed
};

seen run_answering(const std::function<void()>& work, const answers& a);

// One look from the user-interface thread, for tests that answer other windows too: answers a
// signing dialog that shows and is not in answered yet, and adds it there.
void answer_shown_dialog(const answers& a, seen& out, std::set<ui::HWND>& answered);

// True when der is a detached CMS SignedData over exactly data, with SHA-256, that verifies
// against the CA (PEM) using only the certificates it carries; signer_subject := the signer's
// RFC 2253 subject.
bool verifies(const std::string& der, const std::string& data, const std::string& ca_pem,
              std::string& signer_subject);

}  // namespace signing_test
