#pragma once

// Progress of a reply body, reported by the HTTP clients to a caller that asks for it (the
// updater's download display).
class CHttpRecvHandler {
public:
    virtual ~CHttpRecvHandler() = default;

    // received: body bytes held so far (for a chunked body, the data decoded so far);
    // content_length: the reply's "Content-Length:" value (0 when it had none or its body came
    // chunked); finished: the body is complete as far as the client can tell.
    virtual void OnRecv(int received, int content_length, bool finished) = 0;
};
