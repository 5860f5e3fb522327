// SISConfig: the defaults command and the application-data folder.
#include "SISConfig.h"

#include <QStandardPaths>

int SISConfig::commandDefaults() {
    emit writeProgress("start_progress", 0);
    emit writeProgress("end_progress", -1);
    return 1;
}

QString SISConfig::AppDataPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Hollimar/" +
           oldShortName_;
}
