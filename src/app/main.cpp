// main: the bridge's program entry; one command per process.
#include <QCoreApplication>
#include <csignal>

#include "BridgeBase.h"

int main(int argc, char** argv) {
    // A write past the file-size limit fails with EFBIG, like a full disk,
    // and is reported as a write error; the default action of SIGXFSZ would
    // end the process before it could say so.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication application(argc, argv);
    int result = 1;
    {
        BridgeBase bridge;
        result = bridge.processCommandLine(argc, argv);
    }
    return result;
}
