// TaskBase: the root of the export task chain and the framework's entry into a run.
//
// One object of the most derived task class lives for the whole process. The
// framework calls Execute for the run command; everything the task says
// reaches the host and the log through the signals below, which the framework
// connects to the message writer and the log manager.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class TaskBase : public QObject {
    Q_OBJECT

public:
    //! Export flags passed to Execute, GetProgressSize and RunTask.
    enum ExportFlags { ExportTables = 1, ExportAttendance = 2 };

    TaskBase();
    ~TaskBase() override;

    //! The whole run: import folder, update date, progress budget, RunTask.
    //! Returns true when the run succeeded; never throws.
    virtual bool Execute(QMap<QString, QString> params, int flags);

    //! The export work of a run; the base task exports nothing and returns false.
    virtual bool RunTask(QMap<QString, QString> params, int flags);

signals:
    void writeLog(int loglevel, QString message, QString method);
    void writeVersion(QString alias, QString version, QString minversion, QString vname,
                      QString guide);
    void writeParams(QString paramkey, QString type, QString paramname, QString help);
    void writeHiddenParam(QString paramkey, QString paramvalue);
    void writeList(QString type, QString paramkey, QString displaykey, QString displayname);
    void writeFile(QString paramkey, QString extension);
    void writeDate(QString paramkey, QString startdate, QString enddate);
    void writeTest(QString success, QString group, QString message);
    void writeProgress(QString progress_type, int progress_total = -1);
    void writeProgressIncrement(QString progress_message = QString());
    void writeProgressWarning(QString progress_message = QString());
    void writeSetting(QString setting_type, int setting_total = -1);
    void writeSettingIncrement(QString setting_type, QString group, QString key, QString value);
    void writeWarning(QString key, QString message);
    void writeMissing(QString paramkey, QString message);
    void writeError(QString key, QString message);
    void clearMessages();
};
