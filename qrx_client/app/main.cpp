// qrx_client: the trading client.

#include "qrx_client/app/qrx_client_app.h"

int main(int argc, char* argv[]) {
    Cqrx_clientApp app(argc, argv);
    // When InitInstance refuses, the message loop never runs, and ExitInstance's value becomes the
    // exit code.
    if (!app.InitInstance()) {
        return app.ExitInstance();
    }
    return app.Run();
}
