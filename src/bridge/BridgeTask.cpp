// BridgeBase: the export task and the bridge's calls into it.
//
// The task of a run is the export engine. The connection test and the
// school list do not reach the engine yet: they report why in the log and
// fail.
#include "BridgeBase.h"

#include <exception>

#include "ExpEngine.h"
#include "Prefs.h"
#include "TaskBase.h"

std::unique_ptr<TaskBase> BridgeBase::createTask() {
    return std::make_unique<ExpEngine>();
}

bool BridgeBase::testStudentTable(const ConnectionValues&) {
    emit writeLog(LogError, "No database access is available to test the connection.",
                  "BridgeBase::testStudentTable");
    return false;
}

bool BridgeBase::validateDistrictAndSchool() {
    // Any district and school are accepted.
    return true;
}

bool BridgeBase::loadSchoolList(QList<School>&, const ConnectionValues&) {
    emit writeLog(LogError, "No database access is available to read the school list.",
                  "BridgeBase::loadSchoolList");
    return false;
}

void BridgeBase::loadEnginePrefs() {
    // The defaults already sent stay valid without the preference key, so a
    // store that cannot be opened is only worth a warning.
    try {
        LoadEnginePrefs();
    } catch (const std::exception& error) {
        emit writeLog(LogWarning,
                      QString("Could not load the engine preferences: ") +
                          QString::fromLocal8Bit(error.what()),
                      "BridgeBase::loadEnginePrefs");
    }
}
