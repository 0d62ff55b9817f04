#pragma once

// A reply lost after the server carried the operation out: held back past the client's
// deadline, its connection cut without a byte, answered with a body that is no answer (not an
// object, a status or a refusal's info that is no text, a status that is not a text or is a
// failure code padded with blanks, more than one reading), a success that names nothing, or a
// body larger than a money reply may be.
// Each trade dialog's test presses 确定 (or its button) as often as the user can through such
// a loss, and checks that the dialog ends cancelled after the transport message, asks for the
// page where the order would show, and sent the operation once; the close-all, the
// pending-order page's cancel, the delivery application and the transfer are tested through
// the same losses.

#include <chrono>
#include <string>
#include <vector>

#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "tests/orders/dialog_runner.h"
#include "tools/testserver/faults.h"

namespace orders_test {

struct lost_reply {
    const char* name;
    qrx::testserver::fault fault;
    std::string error;  // the transport's text the user reads
    // A success whose numbers are no texts or blank: it names nothing, so it is lost only for
    // an operation whose success names what was done (the transfer's names nothing, so it
    // stands as a success).
    bool names_nothing = false;
};

inline std::vector<lost_reply> lost_replies() {
    using qrx::testserver::fault;
    using qrx::testserver::fault_kind;
    const auto answered = [](const std::string& body) {
        return fault{fault_kind::replaced_body, body, {}, {}, 1};
    };
    const std::string unreadable = "数据解析异常！";
    // What every money operation's success names.
    const std::string numbers = R"("HYH":"7","GPLSH":"7","GDLSH":"7","JGBH":"7")";
    const std::string success = R"({"jsontype":"1",)" + numbers + "}";
    const std::string padding(core_txn_sender::MONEY_REPLY_LIMIT, ' ');
    return {
        {"held past the deadline", fault{fault_kind::delay, "", std::chrono::seconds(3), {}, 1},
         "网络连接超时"},
        {"cut after the operation", fault{fault_kind::cut, "", {}, {}, 1},
         "失败，请检查网络！（连接在应答收完之前被服务器断开）"},
        {"an empty array", answered("[]"), unreadable},
        {"a bare text", answered(R"("ok")"), unreadable},
        {"null", answered("null"), unreadable},
        {"a status that is a number", answered(R"({"jsontype":1})"), unreadable},
        {"a refusal whose info is a number", answered(R"({"jsontype":"0","jsoninfo":5})"),
         unreadable},
        {"an empty object", answered("{}"), unreadable},
        {"a status that is null", answered(R"({"jsontype":null,)" + numbers + "}"), unreadable},
        {"a status that is true", answered(R"({"jsontype":true,)" + numbers + "}"), unreadable},
        {"numbers that are true",
         answered(R"({"jsontype":"1","HYH":true,"GPLSH":true,"GDLSH":true,"JGBH":true})"),
         unreadable, true},
        {"numbers that are blank",
         answered(R"({"jsontype":"1","HYH":" ","GPLSH":" ","GDLSH":" ","JGBH":" "})"), unreadable,
         true},
        {"a refusal whose status is padded", answered(R"({"jsontype":"0 ","jsoninfo":"余额不足"})"),
         unreadable},
        {"a session end whose status is padded",
         answered(R"({"jsontype":" 9999","jsoninfo":"x",)" + numbers + "}"), unreadable},
        {"a refusal followed by a success",
         answered(R"({"jsontype":"0","jsoninfo":"x"} )" + success), unreadable},
        {"a success with a comment", answered(success + " // done"), unreadable},
        {"a refusal, a NUL byte and a success",
         answered(R"({"jsontype":"0","jsoninfo":"x"})" + std::string(1, '\0') + success),
         unreadable},
        {"a status named twice",
         answered(R"({"jsontype":"0","jsoninfo":"x","jsontype":"1",)" + numbers + "}"), unreadable},
        {"a success beyond the bound of a money reply", answered(success + padding), "内存异常"},
    };
}

// The client's deadline for each step, short for the scope's life.
class short_client_deadline {
public:
    short_client_deadline() {
        get_simple_txn_adapter().set_deadline(std::chrono::milliseconds(600));
    }
    ~short_client_deadline() { get_simple_txn_adapter().set_deadline(std::chrono::seconds(60)); }
    short_client_deadline(const short_client_deadline&) = delete;
    short_client_deadline& operator=(const short_client_deadline&) = delete;
};

// Presses `button`, Enter and `button` again, over and over, until the dialog has ended; its
// result. Boxes are answered with OK meanwhile.
inline ui::INT_PTR press_until_ended(dialog_runner& run, int button) {
    for (int round = 0; round < 1000 && !run.ended; ++round) {
        // A disabled button takes the click as the user gives it: to no effect.
        if (run.shown()) {
            run.click(button);
            run.key(Qt::Key_Return);
        }
        run.serve_until([&] { return run.ended.load(); }, 10);
    }
    return run.wait_end();
}

}  // namespace orders_test
