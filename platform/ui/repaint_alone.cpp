/*
 * Keeps a list of child widgets made opaque for a single repaint. prepare_repaint marks a child
 * that painted itself last time with WA_OpaquePaintEvent, so Qt skips what lies behind it. After
 * that child's paint, note_painted clears the mark and drops the child from the list. The list
 * holds QPointers, so deleted widgets show up as null and are dropped.
 */
#include "platform/ui/repaint_alone.h"

#include <QPointer>
#include <algorithm>
#include <vector>

namespace ui::detail {
namespace {

constexpr const char* paints_itself_property = "qrx_paints_itself";

// The children repainted alone whose paint is still to come.
std::vector<QPointer<QWidget>>& alone() {
    static std::vector<QPointer<QWidget>> pending;
    return pending;
}

void end_alone(QWidget& widget) {
    widget.setAttribute(Qt::WA_OpaquePaintEvent, false);
}

}  // namespace

void note_painted(QWidget& widget, bool paints_itself) {
    // The property is written only when it changes.
    if (widget.property(paints_itself_property).toBool() != paints_itself) {
        widget.setProperty(paints_itself_property, paints_itself);
    }
    auto& pending = alone();
    const auto it = std::find(pending.begin(), pending.end(), &widget);
    if (it != pending.end()) {
        pending.erase(it);
        end_alone(widget);
    }
}

void prepare_repaint(QWidget& widget) {
    auto& pending = alone();
    // A window repainted itself paints under its children, which are painted over it after.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&widget](const QPointer<QWidget>& child) {
                                     if (child == nullptr) {
                                         return true;
                                     }
                                     // A pending descendant is made non-opaque again, so it is
                                     // painted over its redrawn ancestor.
                                     if (widget.isAncestorOf(child)) {
                                         end_alone(*child);
                                         return true;
                                     }
                                     return false;
                                 }),
                  pending.end());
    // Top-level windows, widgets already opaque or filling their own background, and widgets that
    // did not paint themselves are left as they are.
    if (widget.isWindow() || widget.testAttribute(Qt::WA_OpaquePaintEvent) ||
        widget.autoFillBackground() || !widget.property(paints_itself_property).toBool()) {
        return;
    }
    widget.setAttribute(Qt::WA_OpaquePaintEvent, true);
    pending.emplace_back(&widget);
}

}  // namespace ui::detail
