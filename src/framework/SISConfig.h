// SISConfig: the bridge framework: command line, commands, parameters and status files.
//
// One object of a concrete subclass (BridgeBase) lives for the whole process.
// processCommandLine parses the command and its options, checks the command's
// required parameters and dispatches to the command handlers. Everything the
// framework tells the host or the log goes out through the signals of
// HostReporter, which the constructor connects to the SISMessageWriter and
// LogManager singletons. Handlers never throw: they return 0 for success or
// the failure code that becomes the exit code, and leave a status text in
// `message`.
//
// The parameter registry (groups, requirement sets, the params and test
// commands) lives in SISConfigParams.cpp, validation mode in
// SISConfigValidate.cpp, the defaults command in SISConfigDefaults.cpp.
#pragma once

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "BridgeParam.h"
#include "HostReporter.h"

class TaskBase;
class XFolderLock;

class SISConfig : public HostReporter {
    Q_OBJECT

public:
    //! Log levels used by the framework (the log manager's table).
    enum LogLevel {
        LogEmergency = 0,
        LogAlert = 1,
        LogCritical = 2,
        LogError = 3,
        LogWarning = 4,
        LogProgress = 5,
        LogInformational = 7,
        LogDebug = 8,
        LogProprietary = 9
    };

    //! Creates the groups "global", "connection" and "school" and connects the
    //! framework's signals to the message writer and the log manager.
    SISConfig();
    ~SISConfig() override;

    //! The whole run of one command; returns the exit code (0 = success).
    int processCommandLine(int argc, char** argv);

    //! Writes BridgeStatus.tmp and finished.tmp into `folder` (nothing when
    //! `folder` is empty or names a file); returns `result`. A status file
    //! that cannot be written is reported (error line "Bridge Problem"),
    //! finished.tmp is then not left behind, and a result of 0 becomes 1.
    int finishCommand(int result, const QString& folder, const QString& message);

    //! Sets the log manager's outputs: "off", "consoleoff", "fileoff",
    //! "extract" (all outputs, and the console goes off once a run starts);
    //! anything else turns every output on.
    void setLogStyle(const QString& style);

    //! Writes `text` plus CR LF as the whole content of folder/fileName,
    //! creating the folder first; an empty folder means the documents folder's
    //! "Veltrana Software/Logs". Returns whether the whole text was written.
    bool writeTextFile(const QString& folder, const QString& fileName, const QString& text);
    //! Deletes folder/fileName (same folder rule); returns whether it succeeded.
    bool removeFileInFolder(const QString& folder, const QString& fileName);

    //! Writes the run header (identity, command, switches, options) into the
    //! log file; password values are masked.
    void LogHeader(const QString& extra);

    // Parameter registry ---------------------------------------------------

    //! Declares a parameter; declaration order is the order of the usage text
    //! and of the params reply. Returns null when the group does not exist
    //! (the key still becomes a switch or option).
    BridgeParam* addParam(const QString& group, const QString& key, const QString& paramname,
                          const QString& type, const QString& help);
    //! Creates or updates the record of `key` in `group`; null for an unknown group.
    BridgeParam* setParam(const QString& group, const QString& key, const QString& paramname,
                          const QString& type, const QString& help);
    //! Appends an alternative set of keys that satisfies `name` (a command or group).
    void addRequiredSet(const QString& name, const QStringList& keys);
    //! Appends a group that must be satisfied before the sets of `name` are checked.
    void addRequiredGroup(const QString& name, const QString& group);

    //! 0 when `name` is satisfied; otherwise 1 after queueing the missing lines
    //! and writing the warning (name, "Required parameter missing.").
    int checkRequirements(const QString& name);
    //! 0 when `key` is empty or its option value is not empty; otherwise queues
    //! one missing line and returns 1.
    int checkParamPresent(const QString& key);

    //! The params command: a group listing, or the values of one parameter.
    int commandParams(QString& message);
    //! The value reply for one parameter, by its type.
    int paramInfo(BridgeParam* param, QString& message);
    //! The test command: the group's requirements, then testGroup.
    int commandTest(const QString& group, QString& message);
    //! The version command.
    int commandVersion();
    //! Runs the task's Execute with the option map and copies the log file into
    //! the import folder; 0 when the task succeeded, 1 otherwise.
    int runExtract(int flags);

    //! The bridge's folder in the per-user application-data area.
    QString AppDataPath();

    // Virtual operations, in the order bridges rely on ----------------------

    //! Tests one parameter group; answers with a test line. Bridge-specific.
    virtual int testGroup(const QString& group, QString& message) = 0;
    //! The defaults command in normal mode: HLConfig.xml as setting lines.
    virtual int commandDefaults();
    virtual int validateTest(int n, const QString& group, QString& message);
    virtual int validateVersion(int n);
    //! Never reached: help always prints the usage text first.
    virtual int validateHelp(int n);
    virtual int validateParams(int n, QString& message);
    virtual int validateDefaults(int n);
    virtual int validateExtract(int n, int flags);
    virtual int listValues(const QString& key);
    virtual int paramHandlerMissing(const QString& name);
    virtual int districtList(const QString& key);
    virtual int schoolList(const QString& key);
    virtual int yearList(const QString& key);
    virtual int fileFilters(BridgeParam* param);
    virtual int dateRange(BridgeParam* param);
    //! Writes the setting lines of one "HLSchoolConf" element of HLConfig.xml.
    virtual void bridgeDefaults(const QDomElement& schoolConf);
    //! Loads the export engine's preference set after each setting block of
    //! the defaults command, which leaves its per-user key in place; nothing
    //! reaches the host. The framework alone has no engine: does nothing.
    virtual void loadEnginePrefs();

    // Read access ------------------------------------------------------------

    //! The option value of `key`; null when never given.
    QString option(const QString& key) const { return optionValues_.value(key); }
    //! Whether the switch `name` was given.
    bool switchSet(const QString& name) const { return switchValues_.value(name); }
    //! Every option value, the command ("command") and the identity strings.
    const QMap<QString, QString>& optionValues() const { return optionValues_; }
    //! The record of `key`, or null.
    BridgeParam* param(const QString& key) const { return params_.value(key); }
    //! The parameters of `group` in declaration order; empty for an unknown group.
    QList<BridgeParam*> groupParams(const QString& group) const { return groups_.value(group); }
    const QStringList& switchNames() const { return switchNames_; }
    const QStringList& optionNames() const { return optionNames_; }
    //! True when the option "validate" holds an integer, stored in `n`.
    bool validationMode(int* n = nullptr) const;
    //! The export task; null until the bridge attached one.
    TaskBase* task() const { return task_.get(); }

protected:
    //! Registers the built-in parameters and requirements, copies the identity
    //! strings into the option values and sets the build date. The bridge calls
    //! it right after setting its identity strings.
    void setupFramework();
    //! Takes ownership of the export task and connects its signals like the
    //! framework's own.
    void attachTask(std::unique_ptr<TaskBase> task);

    //! Qt message handler: warnings and errors (among them the option
    //! parser's) become host lines with key "options" and log entries.
    static void qMessageOutput(QtMsgType type, const QMessageLogContext& context,
                               const QString& text);

    std::unique_ptr<TaskBase> task_;

    // Identity strings; all but oldShortName_ and bridgeMinVersion_ are copied
    // into the option values by setupFramework.
    QString bridgeTitle_;
    QString bridgeType_;
    QString bridgeShortName_;
    //! Folder name of earlier releases below the data folder; null until set.
    QString oldShortName_;
    QString bridgeVersion_;
    QString bridgeFrameworkVersion_;
    QString bridgeMinVersion_;
    QString bridgeAlias_;
    QString bridgeUserGuideFileName_;
    QString bridgeCopyright_;
    QString bridgeBuildDate_;

    //! "extract" when the run's console output goes off once the task starts.
    QString logStyle_;
    QStringList switchNames_;
    QStringList optionNames_;
    QMap<QString, QString> optionValues_;
    QMap<QString, bool> switchValues_;
    QMap<QString, QList<BridgeParam*>> groups_;
    QMap<QString, BridgeParam*> params_;
    QMap<QString, QList<QStringList>> requiredSets_;
    QMap<QString, QStringList> requiredGroups_;
    QString programPath_;

private:
    //! Turns the parsed values into their final form: folder quotes, passwords.
    void cleanOptionValues();
    //! Status files, log folder and header before an extraction. False,
    //! after an error line, when the status files could not say that the
    //! run works: the extraction must not start.
    bool prepareRun();
    //! writeTextFile, reporting a failure in the log and as an error line.
    bool writeStatusFile(const QString& folder, const QString& fileName, const QString& text);
    //! removeFileInFolder; a file that is not there counts as removed. A
    //! failure is reported like writeStatusFile's.
    bool removeStatusFile(const QString& folder, const QString& fileName);
    //! The folder of the status files: folder, or the fallback when empty.
    static QString statusFolderOf(const QString& folder);
    //! How long a run waits for a lock that another command holds only while
    //! it writes its status files: steps of statusWriteWaitStepMs.
    static constexpr int statusWriteWaitSteps = 50;
    static constexpr int statusWriteWaitStepMs = 20;
    //! Takes the import folder's lock for a run. False, after an error line
    //! (another extraction holds it, or it could not be taken), when the run
    //! must not touch the folder.
    bool lockImportFolder(const QString& path, XFolderLock& lock);
    //! Writes the usage text to standard error.
    void writeUsage(const QString& appName);
    int dispatch(const QString& command, int flags, QString& message);

    std::vector<std::unique_ptr<BridgeParam>> paramStore_;
};
