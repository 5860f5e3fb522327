// ExpEngine::ReadSchoolYearRange against Calendar tables in MariaDB, around 1 July.
#include "BridgeHarness.h"

#include "ExpEngine.h"
#include "XDate.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace harness;

namespace {

// Fixes the local clock at midnight of a day for the life of the object.
struct FixedDay {
    // The override is a day number and a time of 0, so the engine sees midnight of that day.
    explicit FixedDay(int day) { setNowOverride({day, 0}); }
    // An empty override gives back the real clock, and because this runs in a destructor it also
    // happens when an assertion leaves the loop body early.
    ~FixedDay() { setNowOverride({}); }
};

// Calendar tables of three school years:
//   2010: two calendars; the second (read last) ends in term 3.
//   2011: one calendar without any term dates.
//   2012: none (the table is missing).
const char* CalendarSql = R"(
CREATE TABLE Calendar2010 (CalendarID INT, CalName VARCHAR(40),
  Term1Start VARCHAR(10), Term1End VARCHAR(10), Term2Start VARCHAR(10), Term2End VARCHAR(10),
  Term3Start VARCHAR(10), Term3End VARCHAR(10), Term4Start VARCHAR(10), Term4End VARCHAR(10));
INSERT INTO Calendar2010 VALUES
  (1, 'First', '09/01/2009', '01/31/2010', NULL, NULL, NULL, NULL, NULL, NULL),
  (2, 'Second', '08/25/2009', '11/30/2009', '12/01/2009', '', '03/01/2010', '06/15/2010', '', '');
CREATE TABLE Calendar2011 (CalendarID INT, Term1Start VARCHAR(10), Term1End VARCHAR(10));
INSERT INTO Calendar2011 VALUES (1, '', '');
)";

} // namespace

TEST(SchoolYearRange, ComesFromTheCalendarOfTheSchoolYear) {
    ASSERT_TRUE(HaveServer());
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString database = "qvx_cal_" + suffix;
    const QString dsn = "QvxCal" + suffix;
    QString error;
    ASSERT_TRUE(Exec("", "CREATE DATABASE `" + database + "`", &error)) << error.toStdString();
    ASSERT_TRUE(Exec(database, CalendarSql, &error)) << error.toStdString();
    // The engine connects as QVX_DB_USER, which needs read access to the new database; the empty
    // database name runs the statement at server level.
    ASSERT_TRUE(
        Exec("", "GRANT SELECT ON `" + database + "`.* TO '" + Env("QVX_DB_USER") + "'@'localhost'",
             &error))
        << error.toStdString();
    {
        // A data source section is appended to the ODBC ini file; the block closes the file so the
        // entry is written before the engine connects.
        QFile ini(Env("ODBCINI"));
        ASSERT_TRUE(ini.open(QIODevice::Append | QIODevice::Text));
        ini.write(QString("\n[%1]\nDriver=MariaDB Unicode\nSocket=%2\nDatabase=%3\n")
                      .arg(dsn, Env("QVX_DB_SOCKET"), database)
                      .toUtf8());
    }

    // On 30 June 2010 the engine reads Calendar2010, and the expected range (25 Aug 2009 to 15 Jun
    // 2010) is the first start and the last filled end of calendar 2. From 1 July 2010 it reads
    // Calendar2011, and on 1 July 2011 it looks for Calendar2012, which does not exist.
    struct Case {
        const char* name;
        int today;
        int start;
        int end;
    } cases[] = {
        {"30 June reads the year ending now; the last calendar wins", makeDate(30, 2010, 6),
         makeDate(25, 2009, 8), makeDate(15, 2010, 6)},
        {"1 July reads the next year; no term dates give 1 July to 1 July", makeDate(1, 2010, 7),
         makeDate(1, 2010, 7), makeDate(1, 2011, 7)},
        {"30 June a year later reads the same table", makeDate(30, 2011, 6), makeDate(1, 2010, 7),
         makeDate(1, 2011, 7)},
        {"1 July without a Calendar table leaves the range unset", makeDate(1, 2011, 7), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FixedDay fixed(c.today);
        // A new engine for each case keeps the connection and model of one case out of the next.
        ExpEngine engine;
        ASSERT_TRUE(engine.DetectDatabaseType(dsn.toLatin1().constData(), XSpec(), XSpec(),
                                              Env("QVX_DB_USER").toLatin1().constData(),
                                              Env("QVX_DB_PASSWORD").toLatin1().constData(), ""));
        // Both values start at -1, so a range the engine leaves unset compares equal to the -1
        // that a case expects.
        int start = -1;
        int end = -1;
        engine.ReadSchoolYearRange(start, end);
        // The dates are compared as formatted text so that a failure shows readable dates.
        EXPECT_EQ(formatDate(start), formatDate(c.start));
        EXPECT_EQ(formatDate(end), formatDate(c.end));
        // The model is left empty for the queries that follow.
        EXPECT_EQ(engine.BuildQuery(), "SELECT  FROM ");
    }
    // The database is dropped only after all cases have passed their assertions.
    DropDatabase(database);
}
