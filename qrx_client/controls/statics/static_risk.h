#pragma once

// The risk lamp of an account panel: a box filled with the colour of the account's risk level
// and labelled with it. The level may be set from any thread: the value is stored under the
// control's lock and a repaint is queued.

#include <mutex>
#include <string>

#include "platform/ui/controls/static_ctrl.h"

enum risk_level_kind {
    RISK_NORMAL = 0,
    RISK_MARGIN_PROMPT = 1,
    RISK_MARGIN_ALERT = 2,
    RISK_FORCED_CLOSE = 3,
    RISK_NOT_OPEN = 4,
};

class static_risk : public ui::CStatic {
public:
    // An equal level changes nothing and repaints nothing.
    void set_level(int level);
    // The level's label (GBK): "正常", "补仓提示", "补仓警戒", "强制平仓", and "未开通" for
    // level 4 and any other value.
    std::string level_text() const;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    mutable std::mutex m_lock;
    int m_level = RISK_NOT_OPEN;
};
