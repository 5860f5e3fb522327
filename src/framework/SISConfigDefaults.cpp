// SISConfig: the defaults command (HLConfig.xml as setting lines) and the application-data folder.
#include "SISConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "HLConfigLocator.h"
#include "HLConfigReader.h"

namespace {

const QString defaultsMethod = "SISConfig::commandDefaults";

} // namespace

QString SISConfig::AppDataPath() {
    const QString method = "SISConfig::AppDataPath";
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say; taken
    // as it is, it would name a folder below the working directory.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.local/share";
    // The per-user data folder is created when missing, as the desktop does
    // on first use.
    const bool absolute = QDir::isAbsolutePath(base);
    if (absolute)
        QDir().mkpath(base);
    if (!absolute || !QFileInfo(base).isDir()) {
        emit writeLog(LogWarning, "appPath: " + base + " doesn't exist or is blank", method);
        return base;
    }
    if (oldShortName_.isNull()) {
        emit writeLog(LogError,
                      "oldShortName_ not defined, please set in BridgeBase, will try from base",
                      method);
        return base + "/Hollimar/";
    }
    const QString path = base + "/Hollimar/" + oldShortName_;
    emit writeLog(LogWarning, "appPath: " + path, method);
    return path;
}

int SISConfig::commandDefaults() {
    // Every failure is an empty progress bracket; the reason goes to the log.
    const auto fail = [this](int level, const QString& reason, bool logFirst) {
        if (logFirst)
            emit writeLog(level, reason, defaultsMethod);
        emit writeProgress("start_progress", 0);
        if (!logFirst)
            emit writeLog(level, reason, defaultsMethod);
        emit writeProgress("end_progress", -1);
        return 1;
    };

    // An explicit path names the file itself; no search is made.
    QString fileName = option("path");
    if (fileName.isEmpty()) {
        QString stopFolder;
        if (!HLConfigLocator::locate(AppDataPath(), fileName, stopFolder))
            return fail(LogDebug, "Cannot find AppDataPath: " + stopFolder, false);
    }

    emit writeLog(LogDebug, "Path to HLConfig.xml: " + fileName, defaultsMethod);
    HLConfigReader reader(fileName);
    switch (reader.check()) {
    case HLConfigReader::OpenFailed:
        return fail(LogWarning, "Could not open: " + fileName, false);
    case HLConfigReader::ParseFailed:
        return fail(LogDebug,
                    QString("XML parse error at line %1, column %2: %3")
                        .arg(QString::number(reader.errorLine()),
                             QString::number(reader.errorColumn()), reader.errorText()),
                    true);
    case HLConfigReader::WrongRoot:
        return fail(LogDebug, "The file is not a valid HLConfig.xml file.  May be empty.", true);
    case HLConfigReader::Ok:
        break;
    }

    emit writeProgress("start_progress", reader.count());
    const bool complete = reader.readConfigurations([this](const QDomElement& schoolConf) {
        emit writeSetting("start_setting", -1);
        bridgeDefaults(schoolConf);
        loadEnginePrefs();
        emit writeSetting("end_setting", -1);
    });
    if (!complete) {
        // The file changed between the two readings; the blocks sent so far
        // are whole, but not all announced ones came.
        emit writeLog(LogWarning, "Could not read: " + fileName, defaultsMethod);
        emit writeProgress("end_progress", -1);
        return 1;
    }
    emit writeProgress("end_progress", -1);
    return 0;
}

void SISConfig::loadEnginePrefs() {}
