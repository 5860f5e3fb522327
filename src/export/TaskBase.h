// TaskBase: the root of the export task chain and the framework's entry into a run.
//
// One object of the most derived task class lives for the whole process. The
// framework calls Execute for the run command; everything the task says
// reaches the host and the log through the signals of HostReporter, which
// the framework connects to the message writer and the log manager. TaskBase holds what
// every task needs: the run's parameters, the import folder, the progress
// budget and the dates of the last update. The log manager is not referenced
// here: the export library reaches the log only through writeLog.
#pragma once

#include "BridgeStateEntry.h"
#include "HostReporter.h"
#include "XDate.h"
#include "XSpec.h"
#include "XString.h"
#include "XVector.h"

#include <QMap>
#include <QObject>
#include <QString>

class XTextFile;

class TaskBase : public HostReporter {
    Q_OBJECT

public:
    //! Export flags passed to Execute, GetProgressSize and RunTask.
    enum ExportFlags { ExportTables = 1, ExportAttendance = 2 };

    TaskBase();
    ~TaskBase() override;

    //! CalculateProgressSize with the five totals and the import folder.
    virtual int GetProgressSize(int flags);

    //! The whole run: import folder, update date, progress budget, RunTask.
    //! Returns true when the run succeeded; never throws: an exception of the
    //! run is logged at level 3 and gives false.
    virtual bool Execute(QMap<QString, QString> params, int flags);

    //! The export work of a run; the base task exports nothing and returns false.
    virtual bool RunTask(QMap<QString, QString> params, int flags);

    //! Not supported by export tasks: logs "Not set up yet." and returns false.
    virtual bool LoadList(const QString& type, const QString& key, const QString& first,
                          const QString& second);

    //! A new, default-constructed TaskBase (owned by the caller).
    virtual TaskBase* CreateTask();

    //! Creates the folder with its parents and makes it the import folder
    //! (absolute, ending in a separator). On failure logs, emits writeError
    //! with key "file", keeps the old folder and returns false.
    bool SetHDEFolder(const QString& path);

    //! The progress budget of a run: set-up, lookup and two units, the import
    //! total with ExportTables, and with ExportAttendance one daily and one
    //! period share per six days since the last update date of the state file
    //! in folder (or since 3 September of the school year on a first run).
    int CalculateProgressSize(int flags, int setup, int lookup, int import, int daily, int period,
                              const XSpec& folder);

    //! Emits the job line to the host (inc_progress) and logs it at level 7.
    void PutJobText(const XString& text);

    //! Level 5 also emits writeProgressIncrement, level 6 writeProgressWarning;
    //! every level emits writeLog.
    void Log(int level, const XString& message, const char* method = "");
    //! Log, then throw XException with the message.
    [[noreturn]] void LogAndThrow(int level, const XString& message, const char* method = "");

    //! The value of a run parameter in the 8-bit text of the export side;
    //! empty when the parameter is absent.
    XString Param(const char* key) const;

    //! Text conversions between the Qt side (UTF-16) and the 8-bit export side.
    static QString ToQString(const XString& text);
    static XString ToXString(const QString& text);

    //! Set to now when the exportdate pragma is written and when an
    //! attendance table is started.
    XDateTime exportDateTime;
    //! Progress units of the phases; set by the engine before Execute.
    int setupTotal = 0;
    int lookupTotal = 0;
    int importTotal = 0;
    int dailyAttendanceTotal = 0;
    int periodAttendanceTotal = 0;
    //! The budget announced for this run.
    int progressTotal = 0;
    //! A copy of the run's parameters, set by Execute.
    QMap<QString, QString> params;
    //! The import folder, always ending in a separator.
    XSpec hdeFolder;
    //! The .HDU file being written between StartUpdate and FinishUpdate; not owned.
    XTextFile* updateFile = nullptr;
    //! A date the engine fills from its parameters (the inactive cutoff).
    int engineDate = -1;
    //! The update date of the state file (-1: none); moved and saved by the
    //! attendance cache and the state file.
    int updateDate = -1;
    //! The update date-time of the state file.
    XDateTime updateDateTime;
    //! The remembered state of the last run, ordered by element name (owned).
    XVector<BridgeStateEntry> schoolConfigEntries;
    //! Identity of the export, remembered in the state file.
    XString sisName;
    XString schoolNumber;
    XString district;
    XString schoolYear;
};
