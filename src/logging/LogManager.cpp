// LogManager: console "log" lines and the dated log file with CR LF lines.
#include "LogManager.h"

#include "HostLine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <cstdio>

namespace {

const QString kRule = QString(73, QChar('-'));

// Formats the current local time with the C locale, so month names and the AM/PM marker stay in
// English whatever the system locale is; for example, "MMM" gives "Aug", not a translated name.
QString nowText(const QString& format) {
    return QLocale::c().toString(QDateTime::currentDateTime(), format);
}

} // namespace

// file_ starts as an unnamed, unopened QFile, so fileName() and writeFileText() can use it before
// any set-up. An empty folder leaves dir_ null, so the default-constructed singleton has no log
// file.
LogManager::LogManager(const QString& name, const QString& baseName, const QString& folder)
    : name_(name), baseName_(baseName), file_(std::make_unique<QFile>()) {
    setFolder(folder);
}

LogManager::~LogManager() = default;

// A function-local static: it is built on the first call and lives until process exit. instance()
// goes through this too.
LogManager* LogManager::current() {
    static LogManager manager;
    return &manager;
}

LogManager* LogManager::instance(const QString& name, const QString& baseName,
                                 const QString& folder, const QString& title,
                                 const QString& version, const QString& built) {
    LogManager* manager = current();
    if (!name.isEmpty())
        manager->name_ = name;
    if (!baseName.isEmpty())
        manager->baseName_ = baseName;
    // A folder given later is ignored once dir_ exists; only setupLogFile() runs again, which
    // picks up a changed base name or a new day's date.
    if (!folder.isEmpty()) {
        // The first request chooses the folder; later ones only set up again.
        if (!manager->dir_)
            manager->setFolder(folder);
        else
            manager->setupLogFile();
    }
    // The header is written on every call, so two calls with a title put two header blocks in the
    // same file.
    manager->writeHeader(title, version, built);
    return manager;
}

void LogManager::setFolder(const QString& folder) {
    if (folder.isEmpty())
        return;
    // Each call replaces the QDir. The result of mkpath() is not checked, so an uncreatable folder
    // shows up only as a failed open in setupLogFile().
    dir_ = std::make_unique<QDir>(folder);
    dir_->mkpath(".");
    setupLogFile();
}

bool LogManager::setupLogFile() {
    const QString method = "LogManager::setupLogFile";
    // Level 8 never reaches the console, so this message can land only in a file that is already
    // open.
    if (!dir_ || baseName_.isEmpty()) {
        log(8, "Filename or path not set, cannot setup log file.", method);
        return false;
    }
    // For example, base name "b" gives "<folder>/b-<today as yyyy-MM-dd>.log". The date is fixed
    // at set-up, so writing stays in that day's file until the next set-up.
    const QString path =
        dir_->filePath(baseName_ + "-" + QDate::currentDate().toString("yyyy-MM-dd") + ".log");
    // Replacing file_ destroys the previous QFile, which closes it.
    file_ = std::make_unique<QFile>(path);
    const bool opened =
        file_->exists() ? file_->open(QIODevice::Append) : file_->open(QIODevice::WriteOnly);
    // Pruning runs after the new file exists, so today's file counts among the seven, and it runs
    // even when the open failed.
    pruneLogFiles();
    if (opened) {
        log(7, "Log file " + path + " setup.", method);
        return true;
    }
    log(3, "Log file " + path + " cannot be opened.", method);
    return false;
}

void LogManager::pruneLogFiles() {
    // Only this base name's dated files count: a wildcard on the base name
    // alone would also catch the logs of other schools whose number starts
    // the same way ("...-1" and "...-10").
    const QRegularExpression dated("^" + QRegularExpression::escape(baseName_) +
                                   "-\\d{4}-\\d{2}-\\d{2}\\.log$");
    // The folder is taken from the current file's path rather than from dir_.
    QDir folder = QFileInfo(file_->fileName()).absoluteDir();
    QStringList names;
    // Matching names differ only in their yyyy-MM-dd part, so sorting by name is date order. With
    // nine matching files, takeFirst() removes the two earliest.
    for (const QString& entry : folder.entryList(QDir::Files, QDir::Name)) {
        if (dated.match(entry).hasMatch())
            names << entry;
    }
    while (names.size() > 7)
        folder.remove(names.takeFirst());
}

void LogManager::writeHeader(const QString& title, const QString& version, const QString& built) {
    // This checks the file on disk; writeFileText() also needs it open. The block begins and ends
    // with an empty line, between 73-dash rules.
    if (file_->exists()) {
        QStringList lines;
        lines << "" << kRule << (title.isEmpty() ? QString("Log File") : title + " File")
              << "Copyright (c) Veltrana Software, " + nowText("yyyy")
              << "https://www.veltrana.example" << kRule << "";
        if (!built.isEmpty())
            lines << "Built on       : " + built;
        lines << "Generated on   : " + nowText("MMM dd yyyy hh:mm:ss AP");
        if (!version.isEmpty())
            lines << "Version        : " + version;
        lines << "               : " + QSysInfo::prettyProductName();
        lines << kRule << "";
        for (const QString& line : lines)
            writeFileText(line);
    }
    if (!title.isEmpty())
        writeLine(7, Console, title + " started.", "");
}

QString LogManager::levelName(int level) {
    switch (level) {
    case -1:
        return "None         ";
    case 0:
        return "Emergency    ";
    case 1:
        return "Alert        ";
    case 2:
        return "Critical     ";
    case 3:
        return "Error        ";
    case 4:
        return "Warning      ";
    case 5:
        return "Progress     ";
    case 7:
        return "Informational";
    case 8:
        return "Debug        ";
    case 9:
        return "Proprietary  ";
    default:
        return QString();
    }
}

void LogManager::log(int logLevel, QString message, QString method) {
    if (mask_ & Console)
        writeLine(logLevel, Console, message, method);
    if (mask_ & File)
        writeLine(logLevel, File, message, method);
}

void LogManager::writeLine(int level, Output output, const QString& message,
                           const QString& method) {
    // The console takes levels 0-7 only; 8 and 9 go to the file alone.
    if (output == Console) {
        if (level < 0 || level > 7)
            return;
        // HostLine turns tabs and line ends inside the method or message into spaces, so the line
        // keeps exactly five fields.
        HostLine::write(stdout, {"log", levelName(level), nowText("hh:mm:ss"), method, message});
        return;
    }
    if (level < 0 || level > 9)
        return;
    // For example, name "app", level 3, method "M" and message "x" give "app:<hh:mm:ss>: Error
    // M: x", where the padded level name keeps the columns aligned.
    QString line =
        name_ + ":" + nowText("hh:mm:ss") + ": " + levelName(level) + " " + method + ": " + message;
    // For level 9 the whole line, name and time included, is replaced by the Base64 of its UTF-8
    // bytes after the "proprietary:" prefix.
    if (level == 9)
        line = "proprietary:" + QString::fromLatin1(line.toUtf8().toBase64());
    writeFileText(line);
}

void LogManager::writeFileText(const QString& text) {
    // Writing stops if the file is deleted from disk while still open. Each line is flushed, so a
    // crash loses at most the line being written.
    if (!file_->isOpen() || !file_->exists())
        return;
    file_->write((text + "\r\n").toUtf8());
    file_->flush();
}
