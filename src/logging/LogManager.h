// LogManager: the process-wide log, as host "log" lines and a dated log file.
//
// Every writeLog signal of the framework and of the export task ends in the
// log slot. Levels 0-7 reach the console as "log" lines on standard output;
// levels 0-9 reach the log file, which exists only once a folder and a base
// name are set (the run command does that). The file is named
// <baseName>-<yyyy-MM-dd>.log, its lines end with CR LF, and only the newest
// seven files of one base name are kept.
//
// The logging library knows nothing of the framework: the Qt message handler
// that turns Qt warnings into host lines is installed by the framework
// (SISConfig::qMessageOutput), which calls log() here and the message writer.
#pragma once

#include <QDir>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class LogManager : public QObject {
    Q_OBJECT

public:
    //! Output bits of the mask.
    enum Output { Console = 1, File = 2 };
    //! Every output on.
    static constexpr int AllOutputs = -1;

    //! A manager of its own (tests use this); the process uses instance().
    LogManager(const QString& name = QString(), const QString& baseName = QString(),
               const QString& folder = QString());
    ~LogManager() override;

    //! The singleton, created on first use with name, baseName and folder. On
    //! later calls a non-empty name or baseName replaces the current one and a
    //! non-empty folder sets the log file up again (the folder is kept). Every
    //! call then writes a header block with title, version and built when the
    //! log file exists, and a non-empty title writes "<title> started." to the
    //! console whatever the mask.
    static LogManager* instance(const QString& name = QString(),
                                const QString& baseName = QString(),
                                const QString& folder = QString(), const QString& title = QString(),
                                const QString& version = QString(),
                                const QString& built = QString());
    //! The singleton without a header block.
    static LogManager* current();

    //! Makes `folder` the log folder (creating it with its parents) and tries
    //! to set the file up; an empty folder changes nothing.
    void setFolder(const QString& folder);
    void setBaseName(const QString& baseName) { baseName_ = baseName; }
    void setName(const QString& name) { name_ = name; }
    //! Opens (appending) or creates today's log file and prunes older ones.
    //! False when no folder or base name is set or the file cannot be opened.
    bool setupLogFile();

    //! Enabled outputs (Output bits); -1 enables all.
    void setMask(int mask) { mask_ = mask; }
    int mask() const { return mask_; }

    //! The current log file's full path; empty before set-up.
    QString fileName() const { return file_->fileName(); }
    //! The log folder; empty before one is set.
    QString folder() const { return dir_ ? dir_->path() : QString(); }

    //! Writes the header block (when the file exists) and the "started."
    //! console line (for a non-empty title).
    void writeHeader(const QString& title, const QString& version, const QString& built);

    //! Writes one line to one output, ignoring the mask: console for levels
    //! 0-7, file for levels 0-9 (and only while the file exists).
    void writeLine(int level, Output output, const QString& message, const QString& method);

    //! The padded level name ("Informational", "Debug        ", ...); empty for
    //! level 6 and unknown levels.
    static QString levelName(int level);

public slots:
    //! Writes the message to every enabled output.
    void log(int logLevel, QString message, QString method);

private:
    //! Appends raw text plus CR LF to the file when it exists on disk.
    void writeFileText(const QString& text);
    //! Deletes the oldest files of the base name beyond seven.
    void pruneLogFiles();

    int mask_ = AllOutputs;
    QString name_;
    QString baseName_;
    std::unique_ptr<QDir> dir_;
    std::unique_ptr<QFile> file_;
};
