// TaskBase: run entry point of the export task chain.
#include "TaskBase.h"

TaskBase::TaskBase() = default;
TaskBase::~TaskBase() = default;

bool TaskBase::Execute(QMap<QString, QString> params, int flags) {
    emit writeProgressIncrement("Starting Execution...");
    emit writeLog(5, "Starting Execution...", "");
    const bool result = RunTask(params, flags);
    if (!result) {
        emit writeProgressIncrement("Bridge execution failed, consult logs for more information.");
        emit writeLog(5, "Bridge execution failed, consult logs for more information.", "");
    }
    return result;
}

bool TaskBase::RunTask(QMap<QString, QString>, int) { return false; }
