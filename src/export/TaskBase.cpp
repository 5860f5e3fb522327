// TaskBase: run entry point, progress budget and logging of the export task chain.
#include "TaskBase.h"

#include "BridgeStateFile.h"
#include "XException.h"

#include <QDir>
#include <QFileInfo>

// The entry vector is built with BridgeStateFile::CompareEntries as its comparer, which keeps the
// remembered state ordered. The destructor deletes the entries, so the task owns them.
TaskBase::TaskBase() : schoolConfigEntries(5, BridgeStateFile::CompareEntries) {}

TaskBase::~TaskBase() {
    schoolConfigEntries.deleteAll();
}

int TaskBase::GetProgressSize(int flags) {
    return CalculateProgressSize(flags, setupTotal, lookupTotal, importTotal, dailyAttendanceTotal,
                                 periodAttendanceTotal, hdeFolder);
}

bool TaskBase::Execute(QMap<QString, QString> runParams, int flags) {
    bool result = false;
    try {
        Log(5, "Starting Execution...");
        // The task keeps its own copy: the map given to Execute does not
        // outlive the call, while the writer reads parameters throughout the run.
        params = runParams;
        // Parameters are copied first and the folder is set second because GetProgressSize reads
        // both: the filterdaily and filterperiod parameters, and the state file in this folder. On
        // failure SetHDEFolder has already logged and emitted writeError, so this returns false
        // with no further message.
        if (!SetHDEFolder(params.value("path")))
            return false;
        emit writeLog(7, "HDE Folder is: " + ToQString(hdeFolder.text()), "");

        updateDate = BridgeStateFile::ReadUpdateDate(hdeFolder);
        updateDateTime = BridgeStateFile::ReadUpdateDateTime(hdeFolder);
        emit writeLog(7, "Update Date is: " + ToQString(formatDate(updateDate, "MMM DD YYYY")), "");

        // GetProgressSize is virtual, so a derived task can announce its own budget.
        progressTotal = GetProgressSize(flags);
        emit writeProgress("start_progress", progressTotal);

        // An XException thrown from RunTask, including one from LogAndThrow, is logged a second
        // time at level 3 by the handler below, after LogAndThrow has logged it at its own level.
        result = RunTask(params, flags);
        if (!result)
            Log(5, "Bridge execution failed, consult logs for more information.");
    } catch (const XException& e) {
        emit writeLog(3, ToQString(e.what()), "");
        result = false;
    } catch (...) {
        emit writeLog(3, "Execute failed for an unkown reason, please consult Veltrana support.",
                      "");
        result = false;
    }
    return result;
}

// Derived tasks override this; reaching the base version means no export ran, so Execute reports
// failure.
bool TaskBase::RunTask(QMap<QString, QString>, int) {
    return false;
}

bool TaskBase::LoadList(const QString&, const QString&, const QString&, const QString&) {
    emit writeLog(3, "Not set up yet.", "TaskBase::LoadList");
    return false;
}

TaskBase* TaskBase::CreateTask() {
    return new TaskBase();
}

bool TaskBase::SetHDEFolder(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A relative path is first made absolute against the current directory. cleanPath drops any
    // trailing separator, so one is added back: "/data/imp/" and "/data/imp" both become
    // "/data/imp/".
    QString folderText = QDir::cleanPath(absolute);
    if (!folderText.endsWith('/'))
        folderText += '/';
    // The export side keeps paths as 8-bit text: a folder whose name that
    // text cannot hold would send the files somewhere else.
    const XString folder = ToXString(folderText);
    QString message = "Could not create hde folder: " + absolute;
    // This is a round trip: when the 8-bit text converted back differs from the folder text, a
    // character was lost. An empty path fails both branches and reaches the error with the message
    // unchanged.
    if (!path.isEmpty() && ToQString(folder) != folderText) {
        message += " (the name holds characters the import files cannot carry)";
    } else if (!path.isEmpty() && QDir().mkpath(absolute)) {
        // hdeFolder.set may throw XException; its text is added to the message and the previous
        // folder stays.
        try {
            hdeFolder.set(folder);
            return true;
        } catch (const XException& e) {
            message += " (" + ToQString(e.what()) + ")";
        }
    }
    emit writeLog(3, message, "TaskBase::SetHDEFolder");
    emit writeError("file", message);
    return false;
}

int TaskBase::CalculateProgressSize(int flags, int setup, int lookup, int import, int daily,
                                    int period, const XSpec& folder) {
    static const char* const notes[] = {
        "Calculating Progress Size: Setup total is 0 or less",
        "Calculating Progress Size: LUT total is 0 or less",
        "Calculating Progress Size: Import total is 0 or less",
        "Calculating Progress Size: Daily Att total is 0 or less",
        "Calculating Progress Size: Period Att total is 0 or less",
    };
    const int totals[] = {setup, lookup, import, daily, period};
    // A total of zero or less is only noted at level 7; the sums below still use it as given.
    for (int i = 0; i < 5; ++i) {
        if (totals[i] <= 0)
            emit writeLog(7, notes[i], "TaskBase::CalculateProgressSize");
    }

    // Example with setup 10, lookup 5, import 20, daily 2, period 3, both flags and 30 days since
    // the last update: days 5, base 10+5+2+20 = 37, daily part 2*5+1 = 11, period part 3*5+1 = 16,
    // total 64.
    int base = setup + lookup + 2;
    if (flags & ExportTables)
        base += import;
    if (!(flags & ExportAttendance))
        return base;

    int last = BridgeStateFile::ReadUpdateDate(folder);
    const int current = today();
    if (last == -1) {
        // No update yet: count from the assumed start of the school year.
        int year = 0, month = 0, day = 0;
        splitDate(current, year, month, day);
        // Before September the school year began in the previous calendar year: on 15 March 2024
        // the start is 3 September 2023.
        if (month < 9)
            --year;
        last = makeDate(3, year, 9);
    }
    // An update date on or after today counts as one share, and a gap of fewer than six days is
    // also raised to one.
    int days = last >= current ? 1 : (current - last) / 6;
    if (days < 1)
        days = 1;

    // A phase whose filter parameter is "true", or whose total is zero or less, adds nothing.
    // Otherwise it gets one unit per share plus one.
    const int dailyPart =
        (params.value("filterdaily") != "true" && daily > 0) ? daily * days + 1 : 0;
    const int periodPart =
        (params.value("filterperiod") != "true" && period > 0) ? period * days + 1 : 0;
    return base + dailyPart + periodPart;
}

void TaskBase::PutJobText(const XString& text) {
    const QString message = ToQString(text);
    emit writeProgressIncrement(message);
    emit writeLog(7, message, "TaskBase::PutJobText");
}

// A null method name is sent as an empty string.
void TaskBase::Log(int level, const XString& message, const char* method) {
    const QString text = ToQString(message);
    if (level == 5)
        emit writeProgressIncrement(text);
    else if (level == 6)
        emit writeProgressWarning(text);
    emit writeLog(level, text, QString::fromUtf8(method ? method : ""));
}

void TaskBase::LogAndThrow(int level, const XString& message, const char* method) {
    Log(level, message, method);
    // The exception carries only the message; the level and method reach only the log.
    throw XException(message.c_str());
}

// A missing key gives an empty QString and so an empty XString.
XString TaskBase::Param(const char* key) const {
    return ToXString(params.value(key));
}

// ToQString goes through UTF-8; ToXString hands the UTF-16 units and their count to
// XString::fromWide.
QString TaskBase::ToQString(const XString& text) {
    return QString::fromStdString(text.toUtf8());
}

XString TaskBase::ToXString(const QString& text) {
    return XString::fromWide(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<int>(text.size()));
}
