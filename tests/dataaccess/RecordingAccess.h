// RecordingAccess: an ODBCDataAccess for tests that keeps what it said.
//
// The export chain leaves the attendance cache export to the engine; the
// tests give it an empty body. Log lines, progress messages and errors are
// recorded through the task's signals.
#pragma once

#include "ODBCDataAccess.h"

#include <string>
#include <vector>

class RecordingAccess : public ODBCDataAccess {
public:
    struct LogLine {
        int level;
        std::string message;
        std::string method;
    };

    explicit RecordingAccess(int options = 0);

    void ExportCachedAttendance() override {}

    //! True when some log line at level holds text.
    bool Logged(int level, const std::string& text) const;
    //! True when any log line, progress message or error holds text.
    bool SaidAnywhere(const std::string& text) const;

    std::vector<LogLine> logs;
    std::vector<std::string> progress;
    std::vector<std::string> errors;
};
