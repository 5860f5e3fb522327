// main: the bridge's program entry; one command per process.
#include <QCoreApplication>

#include "BridgeBase.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int result = 1;
    {
        BridgeBase bridge;
        result = bridge.processCommandLine(argc, argv);
    }
    return result;
}
