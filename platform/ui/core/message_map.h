/*
 * Each entry wraps a member function of the handling class in one uniform callable that takes the
 * window and the raw WPARAM and LPARAM, and decodes them into the handler's own arguments.
 * BEGIN_MESSAGE_MAP defines a function-local static map whose base pointer is the base class's
 * map, and this builds the chain that find_entry walks. The ON_ macros rely on the ThisClass alias
 * that BEGIN_MESSAGE_MAP introduces, and each one ends in a comma, so they can only stand between
 * BEGIN_MESSAGE_MAP and END_MESSAGE_MAP. The class body needs DECLARE_MESSAGE_MAP to match.
 */
#pragma once

// Per-class message maps: which member handles which message, command or notification.
//
//   class CMyDlg : public CDialog { ... DECLARE_MESSAGE_MAP() };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_BN_CLICKED(1000, &CMyDlg::OnBnClickedLogin)
//       ON_MESSAGE(WM_WORKER_DONE, &CMyDlg::OnWorkerDone)
//       ON_WM_LBUTTONDOWN()
//   END_MESSAGE_MAP()
//
// A class's map is searched before its base class's map; the first matching entry handles
// the message. A handler that wants the default processing as well calls CWnd::Default().

#include <functional>
#include <type_traits>
#include <vector>

#include "platform/ui/core/win_messages.h"
#include "platform/ui/core/win_types.h"

namespace ui {

class CWnd;

// The same entry serves every kind of handler, because `call` performs the decoding; code and id
// only take part in the search for WM_COMMAND and WM_NOTIFY.
struct msg_entry {
    UINT message = 0;
    UINT code = 0;           // WM_COMMAND and WM_NOTIFY entries: the notification code
    UINT id = 0;             // WM_COMMAND and WM_NOTIFY entries: the control id
    bool reflected = false;  // handled by the control that sent the notification
    std::function<LRESULT(CWnd*, WPARAM, LPARAM)> call;
};

// The root map has a null `base`, which ends find_entry's walk.
struct message_map {
    const message_map* base = nullptr;
    std::vector<msg_entry> entries;
};

// Looks through `map` and its bases. For WM_COMMAND and WM_NOTIFY pass code and id.
const msg_entry* find_entry(const message_map* map, UINT message, UINT code, UINT id,
                            bool reflected);

// The window object a handler of T receives; a handler of a base class B of T is accepted.
namespace map {

CWnd* window_from_wparam(WPARAM w);
CPoint point_from_lparam(LPARAM l);

// The cast is not checked at run time. The entry sits in T's map, which is reached only through
// the object's own GetMessageMap chain, so the window is a T or a class derived from it.
template <class T, class B>
T* as(CWnd* w) {
    static_assert(std::is_base_of_v<B, T>, "handler of another class");
    return static_cast<T*>(w);
}

// Any entry: `call` gets the window and both parameters.
inline msg_entry raw(UINT message, std::function<LRESULT(CWnd*, WPARAM, LPARAM)> call) {
    // Code and id are zero and the entry is not reflected, so a raw WM_COMMAND or WM_NOTIFY entry
    // matches only code 0 and id 0.
    return {message, 0, 0, false, std::move(call)};
}

template <class T, class B>
msg_entry message(UINT message, LRESULT (B::*fn)(WPARAM, LPARAM)) {
    // Both parameters pass through unchanged, and the handler's return becomes the message result.
    return raw(message, [fn](CWnd* w, WPARAM wp, LPARAM lp) { return (as<T, B>(w)->*fn)(wp, lp); });
}

template <class T, class B>
msg_entry control(UINT code, UINT id, void (B::*fn)()) {
    // ON_COMMAND passes code 0 here. The handler returns nothing, so the result is always 0.
    return {WM_COMMAND, code, id, false, [fn](CWnd* w, WPARAM, LPARAM) {
                (as<T, B>(w)->*fn)();
                return LRESULT{0};
            }};
}

template <class T, class B>
msg_entry control_reflect(UINT code, void (B::*fn)()) {
    // The id stays 0 because find_entry ignores the id of reflected entries.
    return {WM_COMMAND, code, 0, true, [fn](CWnd* w, WPARAM, LPARAM) {
                (as<T, B>(w)->*fn)();
                return LRESULT{0};
            }};
}

template <class T, class B>
msg_entry notify(UINT code, UINT id, bool reflected, void (B::*fn)(NMHDR*, LRESULT*)) {
    return {WM_NOTIFY, code, id, reflected, [fn](CWnd* w, WPARAM, LPARAM lp) {
                // The result starts at 0, so a handler that never writes through the pointer
                // returns 0; lParam is taken as the NMHDR of the notification.
                LRESULT result = 0;
                (as<T, B>(w)->*fn)(reinterpret_cast<NMHDR*>(lp), &result);
                return result;
            }};
}

template <class T, class B>
msg_entry void_msg(UINT message, void (B::*fn)()) {
    return raw(message, [fn](CWnd* w, WPARAM, LPARAM) {
        (as<T, B>(w)->*fn)();
        return LRESULT{0};
    });
}

template <class T, class B>
msg_entry mouse(UINT message, void (B::*fn)(UINT, CPoint)) {
    return raw(message, [fn](CWnd* w, WPARAM wp, LPARAM lp) {
        (as<T, B>(w)->*fn)(static_cast<UINT>(wp), point_from_lparam(lp));
        return LRESULT{0};
    });
}

template <class T, class B>
msg_entry wheel(BOOL (B::*fn)(UINT, short, CPoint)) {
    return raw(WM_MOUSEWHEEL, [fn](CWnd* w, WPARAM wp, LPARAM lp) {
        // The low word of wParam holds the key flags and the high word holds the signed wheel
        // delta, so for example 0xFF88 becomes -120. The handler's BOOL becomes the result.
        return LRESULT{
            (as<T, B>(w)->*fn)(LOWORD(wp), static_cast<short>(HIWORD(wp)), point_from_lparam(lp))};
    });
}

template <class T, class B>
msg_entry key(UINT message, void (B::*fn)(UINT, UINT, UINT)) {
    return raw(message, [fn](CWnd* w, WPARAM wp, LPARAM lp) {
        // Going through an unsigned integer lets LOWORD and HIWORD split lParam into the handler's
        // second and third arguments.
        const auto bits = static_cast<std::uintptr_t>(lp);
        (as<T, B>(w)->*fn)(static_cast<UINT>(wp), LOWORD(bits), HIWORD(bits));
        return LRESULT{0};
    });
}

template <class T, class B>
msg_entry focus(UINT message, void (B::*fn)(CWnd*)) {
    return raw(message, [fn](CWnd* w, WPARAM wp, LPARAM) {
        (as<T, B>(w)->*fn)(window_from_wparam(wp));
        return LRESULT{0};
    });
}

template <class T, class B>
msg_entry timer(void (B::*fn)(UINT_PTR)) {
    return raw(WM_TIMER, [fn](CWnd* w, WPARAM wp, LPARAM) {
        (as<T, B>(w)->*fn)(static_cast<UINT_PTR>(wp));
        return LRESULT{0};
    });
}

template <class T, class B>
msg_entry size(void (B::*fn)(UINT, int, int)) {
    return raw(WM_SIZE, [fn](CWnd* w, WPARAM wp, LPARAM lp) {
        // The width sits in the low word and the height in the high word, each from 0 to 65535;
        // for example, lParam 0x01E00280 gives 640 by 480.
        const auto bits = static_cast<std::uintptr_t>(lp);
        (as<T, B>(w)->*fn)(static_cast<UINT>(wp), static_cast<int>(LOWORD(bits)),
                           static_cast<int>(HIWORD(bits)));
        return LRESULT{0};
    });
}

template <class T, class B>
msg_entry create(int (B::*fn)(CREATESTRUCT*)) {
    return raw(WM_CREATE, [fn](CWnd* w, WPARAM, LPARAM lp) {
        // The int returned by the handler becomes the message result.
        return LRESULT{(as<T, B>(w)->*fn)(reinterpret_cast<CREATESTRUCT*>(lp))};
    });
}

template <class T, class B>
msg_entry min_max_info(void (B::*fn)(MINMAXINFO*)) {
    return raw(WM_GETMINMAXINFO, [fn](CWnd* w, WPARAM, LPARAM lp) {
        (as<T, B>(w)->*fn)(reinterpret_cast<MINMAXINFO*>(lp));
        return LRESULT{0};
    });
}

template <class T, class B>
msg_entry context_menu(void (B::*fn)(CWnd*, CPoint)) {
    return raw(WM_CONTEXTMENU, [fn](CWnd* w, WPARAM wp, LPARAM lp) {
        (as<T, B>(w)->*fn)(window_from_wparam(wp), point_from_lparam(lp));
        return LRESULT{0};
    });
}

template <class T, class B>
msg_entry dlg_code(UINT (B::*fn)()) {
    return raw(WM_GETDLGCODE,
               [fn](CWnd* w, WPARAM, LPARAM) { return LRESULT{(as<T, B>(w)->*fn)()}; });
}

}  // namespace map
}  // namespace ui

// GetMessageMap overrides the base's virtual so that lookup starts at the object's real class.
// GetThisMessageMap is static, so a derived class's map can name it as its base.
#define DECLARE_MESSAGE_MAP()                            \
protected:                                               \
    static const ::ui::message_map& GetThisMessageMap(); \
    const ::ui::message_map* GetMessageMap() const override;

// The map is built once, on its first use, as a function-local static. The trailing open brace
// starts the entries vector that the ON_ macros fill in.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                \
    const ::ui::message_map* theClass::GetMessageMap() const { return &GetThisMessageMap(); } \
    const ::ui::message_map& theClass::GetThisMessageMap() {                                  \
        using ThisClass = theClass;                                                           \
        static const ::ui::message_map map_of_class {                                         \
            &baseClass::GetThisMessageMap(), {
// This closes the entries brace and the map brace, ends the declaration, returns the map and
// closes GetThisMessageMap.
#define END_MESSAGE_MAP() \
    }                     \
    }                     \
    ;                     \
    return map_of_class;  \
    }

// T is ThisClass, while B is deduced from the member pointer, so a handler inherited from a base
// class is accepted as well.
#define ON_MESSAGE(msg, fn) ::ui::map::message<ThisClass>(msg, fn),
// A command entry is one whose notification code is 0.
#define ON_COMMAND(id, fn) ::ui::map::control<ThisClass>(0, id, fn),
#define ON_CONTROL(code, id, fn) ::ui::map::control<ThisClass>(code, id, fn),
// This is a command entry with code BN_CLICKED for the control `id`.
#define ON_BN_CLICKED(id, fn) ::ui::map::control<ThisClass>(::ui::BN_CLICKED, id, fn),
#define ON_EN_CHANGE(id, fn) ::ui::map::control<ThisClass>(::ui::EN_CHANGE, id, fn),
// This is a command entry that the notifying control handles itself, matched by code alone.
#define ON_CONTROL_REFLECT(code, fn) ::ui::map::control_reflect<ThisClass>(code, fn),
#define ON_NOTIFY(code, id, fn) ::ui::map::notify<ThisClass>(code, id, false, fn),
// The id is 0 because reflected entries match by code alone.
#define ON_NOTIFY_REFLECT(code, fn) ::ui::map::notify<ThisClass>(code, 0, true, fn),
// The ON_WM_ macros name fixed handler members; ordinary name lookup on ThisClass also finds ones
// inherited from a base.
#define ON_WM_TIMER() ::ui::map::timer<ThisClass>(&ThisClass::OnTimer),
#define ON_WM_MOUSEMOVE() ::ui::map::mouse<ThisClass>(::ui::WM_MOUSEMOVE, &ThisClass::OnMouseMove),
#define ON_WM_LBUTTONDOWN() \
    ::ui::map::mouse<ThisClass>(::ui::WM_LBUTTONDOWN, &ThisClass::OnLButtonDown),
#define ON_WM_LBUTTONUP() ::ui::map::mouse<ThisClass>(::ui::WM_LBUTTONUP, &ThisClass::OnLButtonUp),
#define ON_WM_LBUTTONDBLCLK() \
    ::ui::map::mouse<ThisClass>(::ui::WM_LBUTTONDBLCLK, &ThisClass::OnLButtonDblClk),
#define ON_WM_RBUTTONDOWN() \
    ::ui::map::mouse<ThisClass>(::ui::WM_RBUTTONDOWN, &ThisClass::OnRButtonDown),
#define ON_WM_RBUTTONUP() ::ui::map::mouse<ThisClass>(::ui::WM_RBUTTONUP, &ThisClass::OnRButtonUp),
#define ON_WM_MOUSEWHEEL() ::ui::map::wheel<ThisClass>(&ThisClass::OnMouseWheel),
#define ON_WM_MOUSELEAVE() \
    ::ui::map::void_msg<ThisClass>(::ui::WM_MOUSELEAVE, &ThisClass::OnMouseLeave),
#define ON_WM_KEYDOWN() ::ui::map::key<ThisClass>(::ui::WM_KEYDOWN, &ThisClass::OnKeyDown),
#define ON_WM_KEYUP() ::ui::map::key<ThisClass>(::ui::WM_KEYUP, &ThisClass::OnKeyUp),
#define ON_WM_SYSKEYDOWN() ::ui::map::key<ThisClass>(::ui::WM_SYSKEYDOWN, &ThisClass::OnSysKeyDown),
#define ON_WM_CHAR() ::ui::map::key<ThisClass>(::ui::WM_CHAR, &ThisClass::OnChar),
#define ON_WM_SETFOCUS() ::ui::map::focus<ThisClass>(::ui::WM_SETFOCUS, &ThisClass::OnSetFocus),
#define ON_WM_KILLFOCUS() ::ui::map::focus<ThisClass>(::ui::WM_KILLFOCUS, &ThisClass::OnKillFocus),
#define ON_WM_PAINT() ::ui::map::void_msg<ThisClass>(::ui::WM_PAINT, &ThisClass::OnPaint),
#define ON_WM_SIZE() ::ui::map::size<ThisClass>(&ThisClass::OnSize),
#define ON_WM_CLOSE() ::ui::map::void_msg<ThisClass>(::ui::WM_CLOSE, &ThisClass::OnClose),
#define ON_WM_CREATE() ::ui::map::create<ThisClass>(&ThisClass::OnCreate),
#define ON_WM_DESTROY() ::ui::map::void_msg<ThisClass>(::ui::WM_DESTROY, &ThisClass::OnDestroy),
#define ON_WM_GETMINMAXINFO() ::ui::map::min_max_info<ThisClass>(&ThisClass::OnGetMinMaxInfo),
#define ON_WM_CONTEXTMENU() ::ui::map::context_menu<ThisClass>(&ThisClass::OnContextMenu),
#define ON_WM_GETDLGCODE() ::ui::map::dlg_code<ThisClass>(&ThisClass::OnGetDlgCode),
