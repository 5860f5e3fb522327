// SISMessageWriter: one tab-separated, flushed line per host message.
#include "SISMessageWriter.h"

#include "HostLine.h"

#include <cstdio>

// A function-local static, built on the first call and kept until the process ends; every call
// returns the same object.
SISMessageWriter* SISMessageWriter::instance() {
    static SISMessageWriter writer;
    return &writer;
}

void SISMessageWriter::writeStdout(const QStringList& fields) {
    HostLine::write(stdout, fields);
}

void SISMessageWriter::writeStderr(const QStringList& fields) {
    HostLine::write(stderr, fields);
}

void SISMessageWriter::outVersion(QString alias, QString version, QString minversion, QString vname,
                                  QString guide) {
    writeStdout({"version", alias, version, minversion, vname, guide});
}

void SISMessageWriter::outParams(QString paramkey, QString type, QString paramname, QString help) {
    writeStdout({"params", paramkey, type, paramname, help});
}

void SISMessageWriter::outHiddenParam(QString paramkey, QString paramvalue) {
    writeStdout({"hidden_param", paramkey, paramvalue});
}

// An unknown type writes an error line instead, which also flushes any pending missing lines.
void SISMessageWriter::outList(QString type, QString paramkey, QString displaykey,
                               QString displayname) {
    static const QStringList listTypes = {"list", "school_list", "district_list", "year_list"};
    if (!listTypes.contains(type)) {
        outError("list", "List type not set up.");
        return;
    }
    writeStdout({type, paramkey, displaykey, displayname});
}

void SISMessageWriter::outFile(QString paramkey, QString extension) {
    writeStdout({"file", paramkey, extension});
}

void SISMessageWriter::outDate(QString paramkey, QString startdate, QString enddate) {
    writeStdout({"date", paramkey, startdate, enddate});
}

// The fields go out with group before success, not in parameter order.
// outTest("success","conn","OK") writes test, conn, success, OK.
void SISMessageWriter::outTest(QString success, QString group, QString message) {
    writeStdout({"test", group, success, message});
}

// Only -1 drops the count; 0 is written. ("start_progress",0) gives two fields, while
// ("end_progress",-1) gives the tag alone.
void SISMessageWriter::outProgress(QString progress_type, int progress_total) {
    if (progress_total == -1)
        writeStdout({progress_type});
    else
        writeStdout({progress_type, QString::number(progress_total)});
}

void SISMessageWriter::outProgress_increment(QString progress_message) {
    if (progress_message.isEmpty())
        writeStdout({"inc_progress"});
    else
        writeStdout({"inc_progress", progress_message});
}

void SISMessageWriter::outProgress_warning(QString progress_message) {
    writeStdout({"warn_progress", progress_message});
}

// Settings share the progress format, so a total of -1 writes the setting tag alone.
void SISMessageWriter::outSetting(QString setting_type, int setting_total) {
    outProgress(setting_type, setting_total);
}

void SISMessageWriter::outSetting_increment(QString setting_type, QString group, QString key,
                                            QString value) {
    writeStdout({setting_type, group, key, value});
}

void SISMessageWriter::outWarning(QString key, QString message) {
    flushMissing();
    writeStdout({"warning", key, message});
}

// Duplicates are detected on the whole formatted line, so the same key with a different message
// queues a second line.
void SISMessageWriter::outMissing(QString paramkey, QString message) {
    const QString line = HostLine::format({"missing", paramkey, message});
    if (!pending_.contains(line))
        pending_ << line;
}

void SISMessageWriter::outError(QString key, QString message) {
    flushMissing();
    writeStderr({"error", key, message});
}

void SISMessageWriter::clearMessages() {
    pending_.clear();
}

// Lines leave in the order queued. takeFirst empties the queue, so a later flush writes only lines
// queued since.
void SISMessageWriter::flushMissing() {
    while (!pending_.isEmpty())
        HostLine::writeFormatted(stderr, pending_.takeFirst());
}
