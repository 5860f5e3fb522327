// BridgeBase: the export task and the bridge's calls into it.
//
// The task is the export engine. The connection test and the school list
// hand it the connection values as 8-bit text (characters outside Latin-1
// become "?"); whatever goes wrong there is logged and reported as a failed
// test or list.
#include "BridgeBase.h"

#include <exception>

#include "ExpEngine.h"
#include "LookupTable.h"
#include "Prefs.h"
#include "TaskBase.h"
#include "XSpec.h"
#include "XVector.h"

namespace {

XString EngineText(const QString& text) {
    return XString(text.toLatin1().constData());
}

} // namespace

std::unique_ptr<TaskBase> BridgeBase::createTask() {
    return std::make_unique<ExpEngine>();
}

bool BridgeBase::testStudentTable(const ConnectionValues& values) {
    auto* engine = dynamic_cast<ExpEngine*>(task());
    if (!engine)
        return false;
    try {
        return engine->TestStudentTable(
            EngineText(values.dataSource), XSpec(EngineText(values.folder).c_str()),
            EngineText(values.user), EngineText(values.password), EngineText(values.year));
    } catch (const std::exception& error) {
        emit writeLog(LogError, QString::fromLatin1(error.what()), "BridgeBase::testStudentTable");
        return false;
    }
}

bool BridgeBase::validateDistrictAndSchool() {
    auto* engine = dynamic_cast<ExpEngine*>(task());
    return !engine || engine->ValidateDistrictAndSchool();
}

bool BridgeBase::loadSchoolList(QList<School>& schools, const ConnectionValues& values) {
    auto* engine = dynamic_cast<ExpEngine*>(task());
    if (!engine)
        return false;
    XVector<LookupEntry> list(5, &LookupTable::CompareKeys);
    bool loaded = false;
    try {
        loaded = engine->LoadSchoolList(
            list, EngineText(values.dataSource), XSpec(EngineText(values.folder).c_str()),
            EngineText(values.user), EngineText(values.password), EngineText(values.year));
    } catch (const std::exception& error) {
        emit writeLog(LogError, QString::fromLatin1(error.what()), "BridgeBase::loadSchoolList");
    }
    for (const LookupEntry* school : list)
        schools.append({TaskBase::ToQString(school->key), TaskBase::ToQString(school->value)});
    list.deleteAll();
    return loaded;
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
