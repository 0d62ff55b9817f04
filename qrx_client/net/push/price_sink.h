#pragma once

// Where the quote push channel delivers: the main frame implements it. Both calls come on the
// push thread and must not wait for the user-interface thread.

#include <string>

class price_sink {
public:
    // Received text that ends with a complete record ("^"), or, when the server has sent far
    // too much without ending one, all of it; the frame queues it for the quote parser.
    virtual void enqueue_pushed_message(std::string text) = 0;
    // The quote connection's state for the network lamp: 1 after text was handed over, 0 when
    // a read failed (the server's close included).
    virtual void on_quote_net_state(int state) = 0;

protected:
    ~price_sink() = default;
};
