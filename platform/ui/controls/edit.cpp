#include "platform/ui/controls/edit.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>
#include <climits>

#include "platform/ui/controls/control_notify.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/wnd_widget.h"
#include "platform/ui/desktop/message_beep.h"

namespace ui {

// Keeps what the user puts into the field within its byte limit. A change that inserts text
// (typing, a paste, ReplaceSel) keeps as much of the inserted text as fits, in whole
// characters, and is refused when none fits; a change that only removes text always passes.
// Set texts do not come here (CEdit::SetWidgetText) and are not cut. The limit is read from
// the field's window object, which the window's end takes away; a field left without one
// takes any text.
class edit_limit final : public QValidator {
public:
    explicit edit_limit(QLineEdit* line) : QValidator(line), line_(line), before_(line->text()) {
        QObject::connect(line, &QLineEdit::textChanged, this,
                         [this, line] { before_ = line->text(); });
    }
    State validate(QString& input, int& pos) const override;

private:
    const QLineEdit* line_;
    QString before_;  // the text before the change being validated
};

namespace {

// The GBK size of `text`, in bytes.
qsizetype gbk_size(const QString& text) {
    return static_cast<qsizetype>(qstring_to_gbk(text).size());
}

// How many UTF-16 units at the start of `text` make whole characters of at most `room` GBK bytes.
qsizetype fitting_prefix(const QString& text, qsizetype room) {
    qsizetype taken = 0;
    while (taken < text.size()) {
        const qsizetype step = text.at(taken).isHighSurrogate() && taken + 1 < text.size() ? 2 : 1;
        const qsizetype bytes = gbk_size(text.mid(taken, step));
        if (bytes > room) {
            break;
        }
        room -= bytes;
        taken += step;
    }
    return taken;
}

}  // namespace

QValidator::State edit_limit::validate(QString& input, int& pos) const {
    const auto* edit = static_cast<const CEdit*>(detail::owner_of(line_));
    const UINT limit = edit != nullptr ? edit->m_limit : 0;
    if (limit == 0 || gbk_size(input) <= static_cast<qsizetype>(limit)) {
        return Acceptable;
    }
    // The inserted text ends at the caret; before it and after it is what was there before.
    const qsizetype tail = input.size() - pos;
    if (pos < 0 || tail < 0 || tail > before_.size() ||
        !before_.endsWith(QStringView(input).mid(pos))) {
        return Invalid;
    }
    qsizetype head = 0;
    const qsizetype head_most = std::min<qsizetype>(pos, before_.size() - tail);
    while (head < head_most && input.at(head) == before_.at(head)) {
        ++head;
    }
    const QString inserted = input.mid(head, pos - head);
    if (inserted.isEmpty()) {
        return Acceptable;  // only removed text
    }
    const QString kept = input.left(head) + input.mid(pos);
    const qsizetype room = static_cast<qsizetype>(limit) - gbk_size(kept);
    const qsizetype fits = room > 0 ? fitting_prefix(inserted, room) : 0;
    if (fits == 0) {
        return Invalid;
    }
    input = input.left(head) + inserted.left(fits) + input.mid(pos);
    pos = static_cast<int>(head + fits);
    return Acceptable;
}

namespace {

QLineEdit* line(const CWnd& w) { return static_cast<QLineEdit*>(w.GetQWidget()); }

// Byte offset in the GBK form of `text` of the character position `pos`, and back.
int byte_pos(const QString& text, int pos) {
    return static_cast<int>(qstring_to_gbk(text.left(pos)).size());
}

int char_pos(const QString& text, int bytes) {
    int used = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (used >= bytes) {
            return i;
        }
        const int step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        used += static_cast<int>(qstring_to_gbk(text.mid(i, step)).size());
        i += step - 1;
    }
    return static_cast<int>(text.size());
}

}  // namespace

QWidget* CEdit::CreateWidget(QWidget* parent) {
    auto* edit = new wnd_widget<QLineEdit>(this, parent);
    const DWORD style = GetStyle();
    if (style & ES_PASSWORD) {
        edit->setEchoMode(QLineEdit::Password);
    }
    edit->setReadOnly((style & ES_READONLY) != 0);
    const Qt::Alignment h = (style & ES_RIGHT)    ? Qt::AlignRight
                            : (style & ES_CENTER) ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
    edit->setAlignment(h | Qt::AlignVCenter);
    edit->setValidator(new edit_limit(edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
        if (CWnd* self = detail::owner_of(edit)) {
            notify_parent_command(*self, EN_CHANGE);
        }
    });
    return edit;
}

QString CEdit::WidgetText() const { return line(*this)->text(); }

void CEdit::SetWidgetText(const QString& text) {
    // The limit is the user's: a set text goes in whole.
    QLineEdit* e = line(*this);
    const QValidator* limit = e->validator();
    e->setValidator(nullptr);
    e->setText(text);
    e->setValidator(limit);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    const DWORD sel = GetSel();
    nStartChar = static_cast<int>(LOWORD(sel));
    nEndChar = static_cast<int>(HIWORD(sel));
}

DWORD CEdit::GetSel() const {
    return OnUiThread(
        [](CWnd& w) {
            QLineEdit* e = line(w);
            const QString text = e->text();
            int start = e->cursorPosition();
            int end = start;
            if (e->hasSelectedText()) {
                start = e->selectionStart();
                end = e->selectionEnd();
            }
            return static_cast<DWORD>(MAKEWPARAM(static_cast<unsigned>(byte_pos(text, start)),
                                                 static_cast<unsigned>(byte_pos(text, end))));
        },
        DWORD{0});
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    SetSel(static_cast<int>(static_cast<std::int16_t>(LOWORD(dwSelection))),
           static_cast<int>(static_cast<std::int16_t>(HIWORD(dwSelection))), bNoScroll);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
    OnUiThread(
        [=](CWnd& w) {
            QLineEdit* e = line(w);
            const QString text = e->text();
            if (nStartChar < 0) {
                e->deselect();
                return true;
            }
            const int start = char_pos(text, nStartChar);
            const int end = nEndChar < 0 ? static_cast<int>(text.size()) : char_pos(text, nEndChar);
            // The caret stays at the end the selection was given with.
            e->setCursorPosition(start);
            if (end != start) {
                e->cursorForward(true, end - start);
            }
            return true;
        },
        false);
}

void CEdit::ReplaceSel(const std::string& text, BOOL) {
    OnUiThread(
        [&text](CWnd& w) {
            line(w)->insert(gbk_to_qstring(text));
            return true;
        },
        false);
}

void CEdit::SetLimitText(UINT nMax) {
    OnUiThread(
        [nMax](CWnd& w) {
            static_cast<CEdit&>(w).m_limit = nMax;
            return true;
        },
        false);
}

UINT CEdit::GetLimitText() const {
    return OnUiThread(
        [](CWnd& w) {
            return static_cast<CEdit&>(w).m_limit == 0 ? UINT{INT_MAX}
                                                       : static_cast<CEdit&>(w).m_limit;
        },
        0u);
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return OnUiThread(
        [bReadOnly](CWnd& w) {
            line(w)->setReadOnly(bReadOnly != FALSE);
            w.ModifyStyle(bReadOnly ? 0 : ES_READONLY, bReadOnly ? ES_READONLY : 0);
            return TRUE;
        },
        FALSE);
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE:
            CWnd::DefWindowProc(message, wParam, lParam);
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_SETFOCUS:
            CWnd::DefWindowProc(message, wParam, lParam);
            notify_parent_command(*this, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            CWnd::DefWindowProc(message, wParam, lParam);
            notify_parent_command(*this, EN_KILLFOCUS);
            return 0;
        case WM_CHAR:
            if ((GetStyle() & ES_NUMBER) != 0 && wParam >= 0x20 && (wParam < '0' || wParam > '9')) {
                MessageBeep(MB_OK);
                return 0;
            }
            return CWnd::DefWindowProc(message, wParam, lParam);
        default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace ui
