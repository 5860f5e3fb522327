// SISMessageWriter: writes the host message lines on standard output and error.
//
// Each message is one line: a type tag and its fields separated by single tabs,
// written unquoted in UTF-8 and flushed at once. Control characters inside a
// field (TAB, CR, LF and the like) are written as spaces (HostLine), so a
// text from the command line or the database can never split a line or add
// a field. The framework and the task
// never write these lines themselves; they emit the signals of HostReporter,
// each connected to the slot below that takes its arguments. "missing" lines are held back and
// written on standard error right before the next warning or error, once per distinct line.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class SISMessageWriter : public QObject {
    Q_OBJECT

public:
    //! A writer of its own (tests use this); the process uses instance().
    SISMessageWriter() = default;

    //! The process-wide writer, created on first use.
    static SISMessageWriter* instance();

    //! The "missing" lines waiting for the next warning or error.
    const QStringList& pendingMissing() const { return pending_; }

public slots:
    void outVersion(QString alias, QString version, QString minversion, QString vname,
                    QString guide);
    void outParams(QString paramkey, QString type, QString paramname, QString help);
    void outHiddenParam(QString paramkey, QString paramvalue);
    //! type must be "list", "school_list", "district_list" or "year_list";
    //! any other type writes the error ("list", "List type not set up.") instead.
    void outList(QString type, QString paramkey, QString displaykey, QString displayname);
    void outFile(QString paramkey, QString extension);
    void outDate(QString paramkey, QString startdate, QString enddate);
    //! Written as "test", group, success, message.
    void outTest(QString success, QString group, QString message);
    //! The tag alone when the total is -1.
    void outProgress(QString progress_type, int progress_total = -1);
    void outProgress_increment(QString progress_message = QString());
    void outProgress_warning(QString progress_message = QString());
    void outSetting(QString setting_type, int setting_total = -1);
    void outSetting_increment(QString setting_type, QString group, QString key, QString value);
    //! Flushes the pending missing lines to stderr, then "warning" on stdout.
    void outWarning(QString key, QString message);
    //! Queues a "missing" line unless the same line is already pending.
    void outMissing(QString paramkey, QString message);
    //! Flushes the pending missing lines, then "error" on stderr.
    void outError(QString key, QString message);
    //! Drops the pending missing lines.
    void clearMessages();

private:
    static void writeStdout(const QStringList& fields);
    static void writeStderr(const QStringList& fields);
    void flushMissing();

    QStringList pending_;
};
