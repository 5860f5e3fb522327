// RecordingAccess: recording the signals of a data-access object.
#include "RecordingAccess.h"

// Each of the three TaskBase signals appends to its own list: log lines whole, progress as "type
// total", errors as "key: text". The sender is this, so the connections end with the object.
RecordingAccess::RecordingAccess(int options) : ODBCDataAccess(options) {
    QObject::connect(this, &TaskBase::writeLog,
                     [this](int level, const QString& message, const QString& method) {
                         logs.push_back({level, message.toStdString(), method.toStdString()});
                     });
    QObject::connect(this, &TaskBase::writeProgress, [this](const QString& type, int total) {
        progress.push_back(type.toStdString() + " " + std::to_string(total));
    });
    QObject::connect(this, &TaskBase::writeError, [this](const QString& key, const QString& text) {
        errors.push_back(key.toStdString() + ": " + text.toStdString());
    });
}

// Logged matches by substring at exactly the given level; the method is ignored.
bool RecordingAccess::Logged(int level, const std::string& text) const {
    for (const LogLine& line : logs)
        if (line.level == level && line.message.find(text) != std::string::npos)
            return true;
    return false;
}

// SaidAnywhere searches logs, then progress, then errors, by substring and at any level.
bool RecordingAccess::SaidAnywhere(const std::string& text) const {
    for (const LogLine& line : logs)
        if (line.message.find(text) != std::string::npos)
            return true;
    for (const std::string& line : progress)
        if (line.find(text) != std::string::npos)
            return true;
    for (const std::string& line : errors)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}
