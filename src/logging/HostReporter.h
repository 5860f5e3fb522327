// HostReporter: the signals through which the framework and the export task
// tell the host and the log what happens.
//
// The framework (SISConfig) and the task (TaskBase) both derive from it, so
// the list is declared once. Neither knows who listens: the framework
// connects every signal but writeLog to the message writer, whose slot of
// the same arguments writes one host line, and writeLog to the log manager.
#pragma once

#include <QObject>
#include <QString>

class HostReporter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void writeLog(int logLevel, QString message, QString method);
    void writeVersion(QString alias, QString version, QString minversion, QString vname,
                      QString guide);
    void writeParams(QString paramkey, QString type, QString paramname, QString help);
    void writeHiddenParam(QString paramkey, QString paramvalue);
    void writeList(QString type, QString paramkey, QString displaykey, QString displayname);
    void writeFile(QString paramkey, QString extension);
    void writeDate(QString paramkey, QString startdate, QString enddate);
    void writeTest(QString success, QString group, QString message);
    //! The total may be omitted: -1, written as the tag alone.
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
