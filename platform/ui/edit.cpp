/*
 * Backs CEdit with a QLineEdit set up from the window's styles. A validator keeps the text's GBK
 * byte length within m_limit, and changes of text and focus reach the parent as EN_ notifications.
 * Selection positions are given and returned as byte offsets in the GBK text, which byte_pos and
 * char_pos convert to and from Qt's character positions. The selection, limit and read-only calls
 * do their work through OnUiThread on the CWnd.
 */
#include "platform/ui/edit.h"

#include <QLineEdit>
#include <QValidator>
#include <climits>

#include "platform/ui/control_notify.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/wnd_widget.h"

namespace ui {

// Refuses typing that would take the text past the field's byte limit.
class edit_limit final : public QValidator {
public:
    edit_limit(const CEdit& edit, QObject* parent) : QValidator(parent), edit_(edit) {}
    // A limit of 0 means none. With a limit of 4, "ab中" is 2 + 2 = 4 bytes and is accepted; typing
    // one more letter makes 5 bytes, which is refused and leaves the text as it was.
    State validate(QString& input, int&) const override {
        const UINT limit = edit_.m_limit;
        return limit == 0 || qstring_to_gbk(input).size() <= limit ? Acceptable : Invalid;
    }

private:
    // m_limit is read at each validation, so SetLimitText applies to the next edit without a new
    // validator; the validator is a child of the widget and goes with it.
    const CEdit& edit_;
};

namespace {

QLineEdit* line(const CWnd& w) { return static_cast<QLineEdit*>(w.GetQWidget()); }

// Byte offset in the GBK form of `text` of the character position `pos`, and back.
int byte_pos(const QString& text, int pos) { return static_cast<int>(qstring_to_gbk(text.left(pos)).size()); }

// Walks the characters, adding each one's GBK size, and returns the first index that `bytes` has
// reached, so an offset inside a character rounds up. For "中a", 1 or 2 bytes give 1 and 3 bytes
// give 2; an offset past the end gives the text's length.
int char_pos(const QString& text, int bytes) {
    int used = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (used >= bytes) {
            return i;
        }
        // A surrogate pair is measured as one step, so its halves are not converted apart.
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
    // ES_RIGHT wins when it and ES_CENTER are both set.
    const Qt::Alignment h = (style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    edit->setAlignment(h | Qt::AlignVCenter);
    edit->setValidator(new edit_limit(*this, edit));
    // textChanged also fires for text set through SetWidgetText, so the program's own changes send
    // EN_CHANGE too; the parent is told only while owner_of finds the widget's window.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
        if (CWnd* self = detail::owner_of(edit)) {
            notify_parent_command(*self, EN_CHANGE);
        }
    });
    return edit;
}

QString CEdit::WidgetText() const { return line(*this)->text(); }

void CEdit::SetWidgetText(const QString& text) { line(*this)->setText(text); }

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
            // Without a selection both ends are the caret, which gives an empty range at it.
            int start = e->cursorPosition();
            int end = start;
            if (e->hasSelectedText()) {
                start = e->selectionStart();
                end = e->selectionEnd();
            }
            // Low word the start, high word the end, each a GBK byte offset; GetSel(int&, int&)
            // unpacks them the same way.
            return static_cast<DWORD>(MAKEWPARAM(static_cast<unsigned>(byte_pos(text, start)),
                                                 static_cast<unsigned>(byte_pos(text, end))));
        },
        DWORD{0});
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    // The words are read as signed, so 0xFFFF arrives as -1: a start of -1 removes the selection,
    // and an end of -1 selects to the end of the text.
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
            // Only the stored limit changes; text already in the field is not cut.
            static_cast<CEdit&>(w).m_limit = nMax;
            return true;
        },
        false);
}

UINT CEdit::GetLimitText() const {
    // A stored 0, meaning no limit, is reported as INT_MAX.
    return OnUiThread([](CWnd& w) { return static_cast<CEdit&>(w).m_limit == 0 ? UINT{INT_MAX} : static_cast<CEdit&>(w).m_limit; },
                      0u);
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return OnUiThread(
        [bReadOnly](CWnd& w) {
            line(w)->setReadOnly(bReadOnly != FALSE);
            // Keeps the style in step, so GetStyle shows ES_READONLY as the widget does.
            w.ModifyStyle(bReadOnly ? 0 : ES_READONLY, bReadOnly ? ES_READONLY : 0);
            return TRUE;
        },
        FALSE);
}

// Each case runs the base handling first. WM_GETDLGCODE then answers with characters and arrows,
// whatever the base returned, and focus changes are passed to the parent as EN_SETFOCUS and
// EN_KILLFOCUS.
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
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

}  // namespace ui
