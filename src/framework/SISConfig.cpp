// SISConfig: start-up, command dispatch, the run sequence and the status files.
#include "SISConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <string>

#include "LogManager.h"
#include "OptionParser.h"
#include "PasswordCodec.h"
#include "SISMessageWriter.h"
#include "TaskBase.h"
#include "XFolderLock.h"

namespace {

QtMessageHandler previousHandler = nullptr;

QString nowText(const QString& format) {
    return QLocale::c().toString(QDateTime::currentDateTime(), format);
}

QString documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Connects the reporting signals of the framework or of the task to the
// message writer and the log manager.
void connectReporting(HostReporter* sender) {
    using Sender = HostReporter;
    SISMessageWriter* writer = SISMessageWriter::instance();
    LogManager* log = LogManager::current();
    const auto direct = Qt::DirectConnection;
    QObject::connect(sender, &Sender::writeLog, log, &LogManager::log, direct);
    QObject::connect(sender, &Sender::writeVersion, writer, &SISMessageWriter::outVersion, direct);
    QObject::connect(sender, &Sender::writeParams, writer, &SISMessageWriter::outParams, direct);
    QObject::connect(sender, &Sender::writeHiddenParam, writer, &SISMessageWriter::outHiddenParam,
                     direct);
    QObject::connect(sender, &Sender::writeList, writer, &SISMessageWriter::outList, direct);
    QObject::connect(sender, &Sender::writeFile, writer, &SISMessageWriter::outFile, direct);
    QObject::connect(sender, &Sender::writeDate, writer, &SISMessageWriter::outDate, direct);
    QObject::connect(sender, &Sender::writeTest, writer, &SISMessageWriter::outTest, direct);
    QObject::connect(sender, &Sender::writeProgress, writer, &SISMessageWriter::outProgress,
                     direct);
    QObject::connect(sender, &Sender::writeProgressIncrement, writer,
                     &SISMessageWriter::outProgress_increment, direct);
    QObject::connect(sender, &Sender::writeProgressWarning, writer,
                     &SISMessageWriter::outProgress_warning, direct);
    QObject::connect(sender, &Sender::writeSetting, writer, &SISMessageWriter::outSetting, direct);
    QObject::connect(sender, &Sender::writeSettingIncrement, writer,
                     &SISMessageWriter::outSetting_increment, direct);
    QObject::connect(sender, &Sender::writeWarning, writer, &SISMessageWriter::outWarning, direct);
    QObject::connect(sender, &Sender::writeMissing, writer, &SISMessageWriter::outMissing, direct);
    QObject::connect(sender, &Sender::writeError, writer, &SISMessageWriter::outError, direct);
    QObject::connect(sender, &Sender::clearMessages, writer, &SISMessageWriter::clearMessages,
                     direct);
}

} // namespace

SISConfig::SISConfig() : bridgeType_("Data Extractor"), bridgeFrameworkVersion_("1.0.0.2") {
    groups_.insert("global", {});
    groups_.insert("connection", {});
    groups_.insert("school", {});
    connectReporting(this);
}

SISConfig::~SISConfig() {
    if (previousHandler) {
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
    }
}

void SISConfig::attachTask(std::unique_ptr<TaskBase> task) {
    task_ = std::move(task);
    if (task_)
        connectReporting(task_.get());
}

void SISConfig::setupFramework() {
    addParam("global", "all", "Extract All Data", "switch", "Extract all available data.");
    addParam("global", "att", "Extract All Data", "switch", "Extract all available data.");
    addParam("global", "demo", "Extract All Data", "switch", "Extract all available data.");
    addParam("global", "help", "Help", "switch", "Show command line usage.");
    addParam("global", "group", "Group", "default", "Set group.");
    addParam("global", "paramkey", "Param Key", "default", "Return parameter information");
    addParam("global", "path", "HDE Folder", "folder", "Set the HDE Folder");
    addParam("global", "logpath", "Log Folder", "folder", "Set the Log Folder");
    addParam("global", "log", "Log", "default", "Set the logging style.");
    addParam("global", "validate", "Validate", "default",
             "Validate command line interface features.");
    addParam("global", "inactivedate", "Inactive Date", "default",
             "Include Inactive Staff and Students after this date.");

    addRequiredSet("params", {"group"});
    addRequiredSet("params", {"paramkey"});
    addRequiredSet("test", {"group"});
    addRequiredSet("run", {"path"});
    addRequiredGroup("run", "connection");
    addRequiredGroup("run", "school");

    bridgeBuildDate_ = QStringLiteral(__DATE__ " " __TIME__);

    optionValues_.insert("bridgeTitle_", bridgeTitle_);
    optionValues_.insert("bridgeType_", bridgeType_);
    optionValues_.insert("bridgeShortName_", bridgeShortName_);
    optionValues_.insert("bridgeVersion_", bridgeVersion_);
    optionValues_.insert("bridgeFrameworkVersion_", bridgeFrameworkVersion_);
    optionValues_.insert("bridgeAlias_", bridgeAlias_);
    optionValues_.insert("bridgeUserGuideFileName_", bridgeUserGuideFileName_);
    optionValues_.insert("bridgeCopyright_", bridgeCopyright_);
    optionValues_.insert("bridgeBuildDate_", bridgeBuildDate_);
}

bool SISConfig::validationMode(int* n) const {
    bool ok = false;
    const int value = option("validate").toInt(&ok, 10);
    if (ok && n)
        *n = value;
    return ok;
}

void SISConfig::qMessageOutput(QtMsgType type, const QMessageLogContext&, const QString& text) {
    const QString method = "SISConfig::qMessageOutput";
    LogManager* log = LogManager::current();
    SISMessageWriter* writer = SISMessageWriter::instance();
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        log->log(LogDebug, text, method);
        break;
    case QtWarningMsg:
        log->log(LogWarning, text, method);
        writer->outWarning("options", text);
        break;
    case QtCriticalMsg:
        log->log(LogError, text, method);
        writer->outError("options", text);
        break;
    case QtFatalMsg:
        log->log(LogCritical, text, method);
        writer->outError("options", text);
        break;
    }
}

int SISConfig::processCommandLine(int argc, char** argv) {
    const QString method = "SISConfig::processCommandLine";
    LogManager::instance(bridgeShortName_);

    programPath_ = argc > 0 ? QString::fromUtf8(argv[0]) : QString();

    // Every key gets its slot before any address is taken, so the parser's
    // targets stay valid while it writes them.
    OptionParser parser(argc, argv);
    for (const QString& name : std::as_const(switchNames_))
        switchValues_[name];
    for (const QString& name : std::as_const(optionNames_))
        optionValues_[name];
    parser.registerArgument("command", &optionValues_["command"]);
    for (const QString& name : std::as_const(switchNames_))
        parser.registerSwitch(name, &switchValues_[name]);
    for (const QString& name : std::as_const(optionNames_))
        parser.registerOption(name, &optionValues_[name], "");

    QtMessageHandler previous = qInstallMessageHandler(&SISConfig::qMessageOutput);
    if (!previousHandler)
        previousHandler = previous;

    const bool parsed = parser.parseArguments();
    // Any local user can read the command line of a process for as long as
    // it runs; the encoded form is as good as plain text. So the password
    // values are overwritten at once, as database clients do.
    QStringList passwordOptions;
    for (const QString& name : std::as_const(optionNames_)) {
        const BridgeParam* record = param(name);
        if (!record || record->type != "password")
            continue;
        QString plain = name;
        plain.remove("encode");
        passwordOptions << name << plain;
    }
    parser.maskValues(passwordOptions);
    // Read back only now, so neither the log nor the usage reply below ever
    // holds a password.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromUtf8(argv[i]);
        emit writeLog(LogDebug, "Arguments: " + argument, method);
        arguments << argument;
    }
    // Three colons: the host's log readers have always matched this line so.
    emit writeLog(LogDebug, QString("Parsing arguments ") + (parsed ? "succeeded." : "failed."),
                  "SISConfig:::processCommandLine");
    if (parser.endOfOptionsRequested())
        return 2;

    const QString command = option("command");
    if (!parsed || command == "help" || switchSet("help")) {
        writeUsage(parser.appName());
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        return finishCommand(1, QString(), "args: " + arguments.join(", "));
    }

    cleanOptionValues();

    const int required = checkRequirements(command);
    if (required != 0) {
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        return finishCommand(required, QString(), QString());
    }

    const QString path = option("path");
    setLogStyle(option("log"));

    int flags = -1;
    if (switchSet("all"))
        flags = -1;
    if (switchSet("demo"))
        flags = TaskBase::ExportTables;
    if (switchSet("att"))
        flags &= TaskBase::ExportAttendance;

    // One extraction per import folder: the lock is taken before the run
    // writes anything and held until its status files are written. A run
    // that cannot have it leaves the folder to the run that holds it.
    XFolderLock folderLock;
    if (command == "run" && !lockImportFolder(path, folderLock)) {
        emit writeProgress("start_progress", 0);
        emit writeProgress("end_progress", -1);
        return 1;
    }

    QString message;
    const int result = dispatch(command, flags, message);
    if (path.isEmpty() || folderLock.IsLocked())
        return finishCommand(result, path, message);

    // Any other command given the folder of a running extraction answers on
    // its output only: the status files there are the run's. The lock is
    // held while the files are written, so a run cannot start in between.
    if (folderLock.TryLock(QFile::encodeName(QDir(path).absolutePath()).toStdString()) ==
        XFolderLock::Busy) {
        emit writeLog(LogInformational, "Status files left to the extraction running in: " + path,
                      method);
        return result;
    }
    return finishCommand(result, path, message);
}

bool SISConfig::lockImportFolder(const QString& path, XFolderLock& lock) {
    const QString folder = QDir(path).absolutePath();
    const std::string systemPath = QFile::encodeName(folder).toStdString();
    XFolderLock::Result taken = lock.TryLock(systemPath);
    // Another command holds the lock only while it writes its status files;
    // a run holds it for good. A short wait tells the two apart.
    for (int wait = 0; taken == XFolderLock::Busy && wait < statusWriteWaitSteps; ++wait) {
        QThread::msleep(statusWriteWaitStepMs);
        taken = lock.TryLock(systemPath);
    }
    switch (taken) {
    case XFolderLock::Locked:
        return true;
    case XFolderLock::Busy:
        emit writeError("Extraction Running",
                        "Another extraction is running in this folder: " + folder);
        return false;
    case XFolderLock::Failed:
        break;
    }
    emit writeError("Bridge Problem", "Could not lock the import folder: " + folder + " (" +
                                          QString::fromLocal8Bit(std::strerror(lock.error())) +
                                          ")");
    return false;
}

void SISConfig::writeUsage(const QString& appName) {
    QString usage = appName + " [command]";
    for (const QString& name : std::as_const(switchNames_))
        usage += " [--" + name + "]";
    for (const QString& name : std::as_const(optionNames_)) {
        const BridgeParam* record = param(name);
        if (record &&
            (record->type == "label" || record->type == "header" || record->type == "switch"))
            continue;
        usage += " [--" + name + "=value]";
    }
    const QByteArray bytes = ("Usage: " + usage + "\n").toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

void SISConfig::cleanOptionValues() {
    for (const QString& name : std::as_const(optionNames_)) {
        const BridgeParam* record = param(name);
        if (!record)
            continue;
        QString& value = optionValues_[name];
        if (record->type == "folder" || record->type == "file") {
            // A quoted folder ending in a separator arrives with a quote where
            // the separator was; the host also writes Windows separators.
            // Folder texts on this side use "/" throughout.
            value.replace('"', '/');
            value.replace('\\', '/');
        } else if (record->type == "password" && !value.isEmpty()) {
            QString plain = name;
            plain.remove("encode");
            if (plain != name)
                optionValues_[plain] = PasswordCodec::decodePassword(value);
        }
    }
}

int SISConfig::dispatch(const QString& command, int flags, QString& message) {
    int n = 0;
    const bool validating = validationMode(&n);

    if (command == "params") {
        if (validating)
            // The scenarios leave exactly the status text the host is to see,
            // an empty one included.
            return validateParams(n, message);
        const int result = commandParams(message);
        // The host expects the generic text for every ordinary failure; other
        // results keep the handler's own.
        if (result == 1)
            message = "Failed retrieving parameters.";
        return result;
    }
    if (command == "defaults") {
        message = "Failed retrieving default settings.";
        return validating ? validateDefaults(n) : commandDefaults();
    }
    if (command == "test") {
        message = "Failed testing parameters.";
        LogHeader("");
        const QString group = option("group");
        return validating ? validateTest(n, group, message) : commandTest(group, message);
    }
    if (command == "run") {
        message = "Failed on extraction.";
        // Missing lines of requirement sets that failed before a later one
        // passed explain nothing; left queued they would precede the run's
        // first warning or error.
        emit clearMessages();
        if (!prepareRun()) {
            emit writeProgress("start_progress", 0);
            emit writeProgress("end_progress", -1);
            return 1;
        }
        return validating ? validateExtract(n, flags) : runExtract(flags);
    }
    if (command == "version") {
        message = "Failed retrieving version.";
        return validating ? validateVersion(n) : commandVersion();
    }
    message = "Command not defined.";
    emit writeError("Bridge Problem", "This command has not been defined: " + command);
    return 1;
}

int SISConfig::commandVersion() {
    emit writeProgress("start_progress", 1);
    emit writeVersion(bridgeAlias_, bridgeVersion_, bridgeMinVersion_,
                      bridgeShortName_ + " (" + bridgeType_ + ")",
                      QCoreApplication::applicationDirPath() + "/help/" + bridgeUserGuideFileName_);
    emit writeProgress("end_progress", -1);
    return 0;
}

bool SISConfig::prepareRun() {
    const QString path = option("path");
    QString logFolder = option("logpath");
    if (logFolder.isEmpty())
        logFolder = path;

    QString installation = QSysInfo::machineHostName();
    if (installation.isEmpty())
        installation = "local";
    QString logName = bridgeShortName_ + "-" + installation + "-" + option("school");

    // Before the log or any file of the task: from here on a run that dies
    // leaves "Extract Running" and no finished.tmp, never the last run's
    // success. A run that cannot say so does not start: the host would take
    // the last run's status for this one's.
    if (!removeStatusFile(path, "finished.tmp") ||
        !writeStatusFile(path, "BridgeStatus.tmp",
                         nowText("yyyy/MM/dd hh:mm:ss") + "\tExtract Running"))
        return false;

    LogManager* log = LogManager::current();
    log->setFolder(logFolder);

    static const QRegularExpression unsafe(
        R"([^A-Z,a-z,0-9,\^,\&,\',\@,\{,\},\[,\],\,,\$,\=,\!,\-,\#,\(,\),\%,\.,\+,\~,\_])");
    logName.replace(unsafe, "_");

    if (!logName.isEmpty()) {
        log->setBaseName(logName);
        if (!log->setupLogFile()) {
            const QString documents = documentsFolder();
            emit writeError("Log File Error", "Could not write to: " + logFolder + logName +
                                                  ". Will now write to: " + documents + "/" +
                                                  logName);
            log->setFolder(documents);
            log->setBaseName(logName);
            log->setupLogFile();
        }
    }

    LogHeader("");

    // The set-up above still reaches the console; the extraction does not.
    if (logStyle_ == "extract")
        log->setMask(LogManager::AllOutputs & ~LogManager::Console);
    return true;
}

int SISConfig::runExtract(int flags) {
    if (logStyle_ == "extract")
        setLogStyle("consoleoff");

    LogManager* log = LogManager::current();
    const QString logFile = log->fileName();
    const QString target = option("path") + "/";

    const bool succeeded = task_ && task_->Execute(optionValues_, flags);

    if (!logFile.isEmpty()) {
        const QString copy = target + QFileInfo(logFile).fileName();
        // An earlier copy of today's log is replaced by the fuller current
        // one; copying the log onto itself is left alone.
        if (QFileInfo(copy).absoluteFilePath() != QFileInfo(logFile).absoluteFilePath()) {
            QFile::remove(copy);
            QFile::copy(logFile, copy);
        }
    }
    return succeeded ? 0 : 1;
}

int SISConfig::finishCommand(int result, const QString& folder, const QString& message) {
    if (folder.isEmpty())
        return result;
    // A path that names a file (the defaults command's HLConfig.xml) has no
    // folder for status files; the host does not look for them there.
    const QFileInfo target(folder);
    if (target.exists() && !target.isDir()) {
        emit writeLog(LogDebug, "No status files: not a folder: " + folder,
                      "SISConfig::finishCommand");
        return result;
    }
    const QString status = result != 0 ? "Failed" : "Succeeded";
    const QString text = result != 0 ? message : "Succeeded";
    // finished.tmp vouches for the status line: without the line it would
    // present the status of an earlier command as this one's.
    if (writeStatusFile(folder, "BridgeStatus.tmp",
                        nowText("yyyy/MM/dd hh:mm:ss") + "\t" + status + "\t" + text)) {
        if (writeStatusFile(folder, "finished.tmp", "finished"))
            return result;
    } else {
        removeStatusFile(folder, "finished.tmp");
    }
    return result != 0 ? result : 1;
}

bool SISConfig::writeStatusFile(const QString& folder, const QString& fileName,
                                const QString& text) {
    if (writeTextFile(folder, fileName, text))
        return true;
    const QString path = QDir(statusFolderOf(folder)).filePath(fileName);
    emit writeLog(LogError, "Could not write the status file: " + path,
                  "SISConfig::writeStatusFile");
    emit writeError("Bridge Problem", "Could not write the status file: " + path);
    return false;
}

bool SISConfig::removeStatusFile(const QString& folder, const QString& fileName) {
    const QString path = QDir(statusFolderOf(folder)).filePath(fileName);
    const QFileInfo info(path);
    if (removeFileInFolder(folder, fileName) || (!info.exists() && !info.isSymLink()))
        return true;
    emit writeLog(LogError, "Could not remove the status file: " + path,
                  "SISConfig::removeStatusFile");
    emit writeError("Bridge Problem", "Could not remove the status file: " + path);
    return false;
}

QString SISConfig::statusFolderOf(const QString& folder) {
    return folder.isEmpty() ? documentsFolder() + "/Veltrana Software/Logs" : folder;
}

bool SISConfig::writeTextFile(const QString& folder, const QString& fileName, const QString& text) {
    const QDir dir(statusFolderOf(folder));
    dir.mkpath(".");
    QFile file(dir.filePath(fileName));
    // Opening a FIFO for writing waits for a reader; a status file that is
    // not a regular file is left alone.
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        return false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = (text + "\r\n").toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

bool SISConfig::removeFileInFolder(const QString& folder, const QString& fileName) {
    return QDir(statusFolderOf(folder)).remove(fileName);
}

void SISConfig::setLogStyle(const QString& style) {
    LogManager* log = LogManager::current();
    log->setMask(LogManager::AllOutputs);
    if (style == "off") {
        log->setMask(0);
    } else if (style == "consoleoff") {
        log->setMask(LogManager::AllOutputs & ~LogManager::Console);
    } else if (style == "fileoff") {
        log->setMask(LogManager::AllOutputs & ~LogManager::File);
    } else if (style == "extract") {
        logStyle_ = "extract";
    }
}

void SISConfig::LogHeader(const QString& extra) {
    const QString method = "SISConfig::LogHeader";
    LogManager::instance();
    LogManager* log = LogManager::instance(QString(), QString(), QString(), bridgeTitle_,
                                           bridgeVersion_, bridgeBuildDate_);

    QStringList setSwitches;
    for (const QString& name : std::as_const(switchNames_)) {
        if (switchSet(name))
            setSwitches << name;
    }

    log->writeLine(LogDebug, LogManager::File,
                   "Bridge Framework Version: " + bridgeFrameworkVersion_, method);
    log->writeLine(LogDebug, LogManager::File, extra, method);
    log->writeLine(LogDebug, LogManager::File, "Command: " + option("command"), method);
    log->writeLine(LogDebug, LogManager::File, "Switches: " + setSwitches.join(", "), method);
    for (const QString& name : std::as_const(optionNames_)) {
        const QString value = option(name);
        if (value.isEmpty())
            continue;
        const BridgeParam* record = param(name);
        QString line;
        if (!record)
            line = name + " is internal only.";
        else if (record->type == "password")
            // The log is copied into the import folder; the encoding is
            // trivially reversible, so the value never goes there.
            line = name + "=********";
        else
            line = name + "=" + value;
        log->writeLine(LogDebug, LogManager::File, line, method);
    }
}
