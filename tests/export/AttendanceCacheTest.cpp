// The attendance cache of the writer: windows, the header mapping, the rows
// it keeps, and the update files whose rows count as sent only once complete.
#include "TestWriter.h"

#include "SqliteDatabase.h"
#include "SqliteQuery.h"
#include "XException.h"
#include "XTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Takes day, month and year in reading order and passes them to makeDate, whose argument order is
// day, year, month.
int Day(int day, int month, int year) {
    return makeDate(day, year, month);
}

// Formats a date number as yyyy-mm-dd, so a window reads and compares as plain text.
std::string Iso(int date) {
    return formatDate(date, "yyyy-mm-dd").c_str();
}

// --- Windows ------------------------------------------------------------------

struct WindowCase {
    const char* name;
    int today;
    // The cases pass -1 where a cursor, a school start or a school end is absent.
    int cursor;
    int schoolStart;
    int schoolEnd;
    //! "start..end" of each window, in order.
    std::vector<std::string> windows;
};

// Each window ends six date numbers after its start, and the next window starts on that end day.
// From 1 September the ends are 7, 13 and 19; the fourth window is cut off at today, 20 September.
TEST(AttendanceWindow, WindowsOfSevenDaysShareTheirBoundaryDay) {
    const int sep1 = Day(1, 9, 2026);
    const WindowCase cases[] = {
        {"school start to 20 September",
         Day(20, 9, 2026),
         -1,
         sep1,
         Day(30, 6, 2027),
         {"2026-09-01..2026-09-07", "2026-09-07..2026-09-13", "2026-09-13..2026-09-19",
          "2026-09-19..2026-09-20"}},
        {"today is D + 6: one window", sep1 + 6, sep1, -1, -1, {"2026-09-01..2026-09-07"}},
        {"today is D + 7: two windows",
         sep1 + 7,
         sep1,
         -1,
         -1,
         {"2026-09-01..2026-09-07", "2026-09-07..2026-09-08"}},
        {"school end before today caps the last window",
         Day(20, 7, 2027),
         Day(25, 6, 2027),
         sep1,
         Day(30, 6, 2027),
         {"2027-06-25..2027-06-30"}},
        {"cursor before the school start moves to it",
         Day(10, 9, 2026),
         Day(20, 8, 2026),
         sep1,
         -1,
         {"2026-09-01..2026-09-07", "2026-09-07..2026-09-10"}},
        {"across the year end",
         Day(4, 1, 2027),
         Day(29, 12, 2026),
         sep1,
         -1,
         {"2026-12-29..2027-01-04"}},
        {"school year not started yet: one window on the start day",
         Day(20, 8, 2026),
         -1,
         sep1,
         -1,
         {"2026-09-01..2026-09-01"}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fixes the clock at the case's today, which caps the end of the last window.
        setNowOverride(XDateTime{c.today, 36000000});
        int cursor = c.cursor;
        int start = -1;
        int end = -1;
        std::vector<std::string> windows;
        bool done = false;
        // The loop stops once NextAttendanceWindow reports the last window. The cap of 100 keeps a
        // sequence that never ends from hanging the test; it fails the comparison instead.
        while (!done && windows.size() < 100) {
            // Each call overwrites start and end with the next window, and the loop records them
            // as text.
            done = HDEWriter::NextAttendanceWindow(cursor, c.schoolStart, start, end, c.schoolEnd);
            windows.push_back(Iso(start) + ".." + Iso(end));
        }
        EXPECT_EQ(windows, c.windows);
    }
    // EXPECT_EQ does not return early, so the clock is always reset here for the tests that
    // follow.
    ResetClock();
}

// With no cursor, school start or school end, the first window opens at -1 and ends at 5,
// overwriting the 7 passed in. The next window runs from 5 to 11, the same step of six as 1 to 7
// September.
TEST(AttendanceWindow, WithoutAnyDateTheFirstWindowIsOpenAtItsStart) {
    setNowOverride(XDateTime{Day(20, 9, 2026), 0});
    int cursor = -1;
    int start = 7;
    int end = -1;
    EXPECT_FALSE(HDEWriter::NextAttendanceWindow(cursor, -1, start, end, -1));
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, 5);
    EXPECT_FALSE(HDEWriter::NextAttendanceWindow(cursor, -1, start, end, -1));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 11);
    ResetClock();
}

// --- The cache and the header mapping ------------------------------------------

class AttendanceCache : public ::testing::Test {
protected:
    // The writer exports into an import folder inside the temporary folder. The clock is fixed at
    // 10:00 on 20 September 2026, so every range read in these tests ends on that day.
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(writer.SetHDEFolder(temp.path() + "/import"));
        SetClock(20, 9, 2026, 10, 0, 0);
    }
    void TearDown() override { ResetClock(); }

    //! Starts DAILY_ATT or PERIOD_ATT with one output column per header name,
    //! each returning the record's field at the same position.
    void StartTable(const char* table, const std::vector<const char*>& headerNames) {
        // Header names and export columns are added in pairs, so header i is fed by FieldValue(i),
        // the record's i-th value.
        writer.StartAttTable(table);
        for (size_t i = 0; i < headerNames.size(); ++i) {
            writer.AddHeaderField(headerNames[i]);
            writer.AddExportColumn(nullptr, "", writer.FieldValue(static_cast<int>(i)));
        }
    }

    //! The rows of the cache table as "stdkey|attdate|key|header|newcode|oldcode|excused|absent".
    std::vector<std::string> CacheRows(const char* table) {
        // Reads through the writer's own cache connection. The key column's name differs by table,
        // so CacheKeyColumn supplies it for both the select and the ordering.
        sqlite::Query query(writer.cache);
        const std::string key = HDEWriter::CacheKeyColumn(table);
        query.Prepare(("SELECT stdkey, attdate, " + key +
                       ", header, newcode, IFNULL(oldcode, 'NULL'), excused, absent, reason FROM " +
                       table + " ORDER BY stdkey, attdate, " + key)
                          .c_str());
        std::vector<std::string> rows;
        while (query.Step()) {
            std::string row;
            for (int i = 0; i < query.ColumnCount(); ++i) {
                // A NULL column comes back as a null pointer and becomes an empty field. oldcode,
                // by contrast, goes through IFNULL and shows the text NULL, so a missing old code
                // can be told apart from an empty one.
                const char* text = query.StringColumn(i);
                row += (i ? "|" : "") + std::string(text ? text : "");
            }
            rows.push_back(row);
        }
        return rows;
    }

    QTemporaryDir temp;
    TestWriter writer;
};

TEST_F(AttendanceCache, RecordsBecomeRowsWithTheirValuesIntact) {
    StartTable("DAILY_ATT", {"AttStdRef", "AttDate", "AttTimeFrameRef", "AttAttCodeRef",
                             "AttAttReasonRef", "AttExcAbs"});
    writer.rows = {
        {"O'Neil", "09/14/2026", "Day", "A", "it's flu", "1"},
        {"S2", "09/15/2026", "Day", "", "", ""},
    };
    // The range runs from 1 September to 30 June, but today caps it at 20 September. Its four
    // windows are still read by a single open.
    writer.WriteAttendanceTable(Day(1, 9, 2026), Day(30, 6, 2027));

    // The quote stays; a record without a code creates no row.
    EXPECT_EQ(
        CacheRows("DAILY_ATT"),
        std::vector<std::string>{"O'Neil|2026-09-14|Day|AttTimeFrameRef|A|NULL|Y|1|it's flu"});
    // Windows 1-7, 7-13, 13-19, 19-20 September, read by one query.
    EXPECT_EQ(writer.openTableCalls, 1);

    // Read again with the code removed: the row is kept with an empty code.
    writer.rows = {{"O'Neil", "09/14/2026", "Day", "", "", "0"}};
    // The row stays. newcode empties, and the "0" turns excused to N and absent to 0. The reason
    // keeps "it's flu" because the new reason is empty.
    writer.WriteAttendanceTable(Day(1, 9, 2026), Day(30, 6, 2027));
    EXPECT_EQ(CacheRows("DAILY_ATT"),
              std::vector<std::string>{"O'Neil|2026-09-14|Day|AttTimeFrameRef||NULL|N|0|it's flu"});
}

TEST_F(AttendanceCache, EachRowKeepsItsOwnValuesWhateverTheRowBeforeIt) {
    // Empty and filled values alternate between rows, for new rows and for
    // rows read again without a code.
    StartTable("DAILY_ATT", {"AttStdRef", "AttDate", "AttTimeFrameRef", "AttAttCodeRef",
                             "AttAttReasonRef", "AttExcAbs"});
    writer.rows = {
        {"S1", "09/14/2026", "Day", "A", "flu", "1"}, {"S2", "09/14/2026", "Day", "A", "", ""},
        {"S3", "09/14/2026", "Day", "T", "", ""},     {"S4", "09/14/2026", "", "A", "late", "0"},
        {"S5", "09/14/2026", "Day", "A", "", ""},
    };
    // The range starts on 14 September with no end, so only 14 to 20 September is read.
    writer.WriteAttendanceTable(Day(14, 9, 2026), -1);
    EXPECT_EQ(CacheRows("DAILY_ATT"), (std::vector<std::string>{
                                          "S1|2026-09-14|Day|AttTimeFrameRef|A|NULL|Y|1|flu",
                                          "S2|2026-09-14|Day|AttTimeFrameRef|A|NULL|||",
                                          "S3|2026-09-14|Day|AttTimeFrameRef|T|NULL|||",
                                          "S4|2026-09-14||AttTimeFrameRef|A|NULL|N|0|late",
                                          "S5|2026-09-14|Day|AttTimeFrameRef|A|NULL|||",
                                      }));

    writer.rows = {
        {"S1", "09/14/2026", "Day", "", "", "0"}, {"S2", "09/14/2026", "Day", "", "", ""},
        {"S3", "09/14/2026", "Day", "", "", "1"}, {"S4", "09/14/2026", "", "", "", ""},
        {"S5", "09/14/2026", "Day", "", "", "2"},
    };
    // On this second read the AttExcAbs value decides excused and absent: "0" gives N|0, "1" and
    // "2" give Y, and an empty value empties both. An empty reason keeps the stored one, as S1's
    // "flu" and S4's "late" show.
    writer.WriteAttendanceTable(Day(14, 9, 2026), -1);
    EXPECT_EQ(CacheRows("DAILY_ATT"), (std::vector<std::string>{
                                          "S1|2026-09-14|Day|AttTimeFrameRef||NULL|N|0|flu",
                                          "S2|2026-09-14|Day|AttTimeFrameRef||NULL|||",
                                          "S3|2026-09-14|Day|AttTimeFrameRef||NULL|Y|1|",
                                          "S4|2026-09-14||AttTimeFrameRef||NULL|||late",
                                          "S5|2026-09-14|Day|AttTimeFrameRef||NULL|Y|2|",
                                      }));
}

// Start period 2 and end period 4 give three rows, periods 2, 3 and 4, all under the header
// AttPerRef. S2's range runs backwards, from 4 to 2, and gives no row.
TEST_F(AttendanceCache, RangeColumnsWriteOneRowPerPeriod) {
    StartTable("PERIOD_ATT",
               {"AttStdRef", "AttDate", "AttStartPerRef", "AttEndPerRef", "AttAttCodeRef"});
    writer.rows = {
        {"S1", "09/14/2026", "2", "4", "T"},
        {"S2", "09/14/2026", "4", "2", "T"},
    };
    writer.WriteAttendanceTable(Day(1, 9, 2026), -1);
    EXPECT_EQ(CacheRows("PERIOD_ATT"), (std::vector<std::string>{
                                           "S1|2026-09-14|2|AttPerRef|T|NULL|||",
                                           "S1|2026-09-14|3|AttPerRef|T|NULL|||",
                                           "S1|2026-09-14|4|AttPerRef|T|NULL|||",
                                       }));
    // The header name is kept once, however many period rows were written under it.
    ASSERT_EQ(writer.periodHeaderNames.count(), 1);
    EXPECT_STREQ(writer.periodHeaderNames.at(0)->c_str(), "AttPerRef");

    // A range that is not numeric stops the table, and the table is rolled back.
    const std::vector<std::string> before = CacheRows("PERIOD_ATT");
    // S3's range 1 to 1 is valid and S4's "A" is not. The exception names the mapped header, and
    // the rollback also takes away the row S3 would have added.
    writer.rows = {{"S3", "09/15/2026", "1", "1", "T"}, {"S4", "09/15/2026", "A", "4", "T"}};
    try {
        writer.WriteAttendanceTable(Day(1, 9, 2026), -1);
        FAIL() << "a non-numeric range was accepted";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(),
                     "SQLite Attendance: Unsupported header: AttPerRef, cannot continue.");
    }
    EXPECT_EQ(CacheRows("PERIOD_ATT"), before);
}

TEST_F(AttendanceCache, AFailedReadOrWriteLeavesTheCacheAsItWas) {
    StartTable("DAILY_ATT", {"AttStdRef", "AttDate", "AttTimeFrameRef", "AttAttCodeRef"});
    writer.rows = {{"S1", "09/14/2026", "Day", "A"}, {"S2", "09/15/2026", "Day", "T"}};
    writer.WriteAttendanceTable(Day(1, 9, 2026), -1);
    const std::vector<std::string> before = CacheRows("DAILY_ATT");
    ASSERT_EQ(before.size(), 2u);

    // Read again, S1 has a new code and S2 is gone: only a complete read may
    // store the one and empty the other.
    struct Case {
        const char* name;
        // failOpenAt 0 and failReadAt -1 leave every read alone, as the completed read at the end
        // of this test shows.
        int failOpenAt;
        int failReadAt;
        bool refuseWrite;
    };
    const Case cases[] = {
        {"the range cannot be opened", 1, -1, false},
        {"a window read again cannot be opened", 2, -1, false},
        {"a record cannot be read", 0, 1, false},
        {"the cache refuses the new code", 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // S8 comes after S9 of a later window: the range is read again
        // window by window.
        writer.rows = {{"S9", "09/16/2026", "Day", "C"},
                       {"S1", "09/14/2026", "Day", "B"},
                       {"S8", "09/03/2026", "Day", "D"}};
        writer.openTableCalls = 0;
        writer.failOpenAt = c.failOpenAt;
        writer.failReadAt = c.failReadAt;
        // The trigger aborts only the update that stores code B for S1, after every read has
        // succeeded.
        if (c.refuseWrite)
            writer.cache.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON DAILY_ATT "
                                 "WHEN NEW.newcode = 'B' BEGIN SELECT RAISE(ABORT, 'disk full'); "
                                 "END");
        EXPECT_THROW(writer.WriteAttendanceTable(Day(1, 9, 2026), -1), XException);
        if (c.refuseWrite)
            writer.cache.Execute("DROP TRIGGER refuse");
        // Whichever step failed, the cache is exactly as it was before the call.
        EXPECT_EQ(CacheRows("DAILY_ATT"), before);
    }

    // The same read completed: the new code is stored, S2 left without one.
    writer.failOpenAt = 0;
    writer.failReadAt = -1;
    writer.WriteAttendanceTable(Day(1, 9, 2026), -1);
    // S2 is absent from the read, so it keeps its row with an empty newcode. S8 and S9 are added
    // as new rows.
    EXPECT_EQ(CacheRows("DAILY_ATT"), (std::vector<std::string>{
                                          "S1|2026-09-14|Day|AttTimeFrameRef|B|NULL|||",
                                          "S2|2026-09-15|Day|AttTimeFrameRef||NULL|||",
                                          "S8|2026-09-03|Day|AttTimeFrameRef|D|NULL|||",
                                          "S9|2026-09-16|Day|AttTimeFrameRef|C|NULL|||",
                                      }));
}

TEST_F(AttendanceCache, NewRowsAreCachedInTheOrderOfAReadWindowByWindow) {
    // 1-20 September: windows 1-7, 7-13, 13-19, 19-20. The update file lists
    // a table's rows in the order they were added to the cache.
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        Rows rows;
        int queries;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"in date order, a shared day included",
         {{"S1", "09/02/2026", "Day", "A"},
          {"S2", "9/7/2026", "Day", "A"},
          {"S3", "09/07/2026", "Day", "B"},
          {"S4", "09/20/2026", "Day", "A"}},
         1,
         {"S1", "S2", "S3", "S4"}},
        {"a new row of an earlier window after one of a later window",
         {{"S4", "09/20/2026", "Day", "A"},
          {"S1", "09/02/2026", "Day", "A"},
          {"S3", "09/07/2026", "Day", "A"},
          {"S2", "09/13/2026", "Day", "A"}},
         5,
         {"S1", "S3", "S2", "S4"}},
        {"the same day read twice keeps its last code",
         {{"S1", "09/07/2026", "Day", "A"}, {"S1", "09/07/2026", "Day", "B"}},
         1,
         {"S1"}},
    };
    // rowid order is the order in which rows were inserted into the cache.
    const auto order = [](TestWriter& writer) {
        sqlite::Query query(writer.cache);
        query.Prepare("SELECT stdkey || ':' || newcode FROM DAILY_ATT ORDER BY rowid");
        std::vector<std::string> keys;
        while (query.Step())
            keys.emplace_back(query.StringColumn(0));
        return keys;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWriter fresh;
        // Each case gets its own writer and folder, so no cache rows carry over between cases.
        ASSERT_TRUE(fresh.SetHDEFolder(temp.path() + "/order/" + c.name));
        fresh.StartAttTable("DAILY_ATT");
        for (const char* name : {"AttStdRef", "AttDate", "AttTimeFrameRef", "AttAttCodeRef"}) {
            fresh.AddHeaderField(name);
            // columns.count() is read before the column is added, so the four columns take
            // positions 0 to 3.
            fresh.AddExportColumn(nullptr, "", fresh.FieldValue(fresh.columns.count()));
        }
        fresh.rows = c.rows;
        fresh.WriteAttendanceTable(Day(1, 9, 2026), -1);
        EXPECT_EQ(fresh.openTableCalls, c.queries);
        std::vector<std::string> expected;
        for (const std::string& key : c.order) {
            // For each key, the last row of the read with that key supplies the expected code,
            // which is how a day read twice keeps its last code.
            for (auto row = c.rows.rbegin(); row != c.rows.rend(); ++row)
                if ((*row)[0] == key) {
                    expected.push_back(key + ":" + (*row)[3]);
                    break;
                }
        }
        EXPECT_EQ(order(fresh), expected);

        // Rows already cached may come in any order: one query.
        Rows reversed(c.rows.rbegin(), c.rows.rend());
        // Every row is already cached by now, so even the reversed order is read with one query.
        fresh.rows = reversed;
        fresh.openTableCalls = 0;
        fresh.WriteAttendanceTable(Day(1, 9, 2026), -1);
        EXPECT_EQ(fresh.openTableCalls, 1);
    }
}

TEST_F(AttendanceCache, HeaderMappingGivesAtMostOneWarningPerWriter) {
    struct Case {
        const char* header;
        const char* value;
        //! Expected "key|header|excused|absent" of the row for student S1.
        const char* row;
    };
    const Case cases[] = {
        {"AttSecRef", "SEC-7", "SEC-7|AttSecRef||"},
        {"ATTTIMESLOT", "3", "3|ATTTIMESLOT||"},
        {"AttExcAbs", "0", "||N|0"},
        {"AttExcAbs", "", "|||"},
        {"AttUnexcAbs", "0", "||Y|0"},
        {"AttUnexcAbs", "1", "||N|1"},
        {"AttExcTardy", "2", "||Y|"},
        {"AttWhatever", "x", "|||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + "=" + c.value);
        TestWriter fresh;
        // A folder named after header and value keeps each case's cache apart.
        ASSERT_TRUE(fresh.SetHDEFolder(temp.path() + "/mapping/" + c.header + c.value));
        fresh.StartAttTable("PERIOD_ATT");
        const char* names[] = {"AttStdRef", "AttDate", "AttAttCodeRef", c.header};
        for (int i = 0; i < 4; ++i) {
            fresh.AddHeaderField(names[i]);
            fresh.AddExportColumn(nullptr, "", fresh.FieldValue(i));
        }
        fresh.rows = {{"S1", "09/14/2026", "A", c.value}};
        fresh.WriteAttendanceTable(Day(14, 9, 2026), -1);

        sqlite::Query query(fresh.cache);
        // For AttSecRef and ATTTIMESLOT the value becomes the period key. The absence headers
        // leave the key empty and set excused and absent instead: AttExcAbs "0" gives N|0, while
        // AttUnexcAbs "0" gives Y|0.
        query.Prepare("SELECT perkey || '|' || header || '|' || excused || '|' || absent "
                      "FROM PERIOD_ATT");
        ASSERT_TRUE(query.Step());
        EXPECT_STREQ(query.StringColumn(0), c.row);
    }

    // Two unsupported columns and an untested one: only the first is warned about.
    StartTable("DAILY_ATT", {"AttStdRef", "AttDate", "AttFoo", "AttBar", "AttDiscipline"});
    writer.rows = {{"S1", "09/14/2026", "1", "2", "3"}, {"S2", "09/14/2026", "1", "2", "3"}};
    // Two writes of two rows each still leave a single warning, naming only AttFoo.
    writer.WriteAttendanceTable(Day(14, 9, 2026), -1);
    writer.WriteAttendanceTable(Day(14, 9, 2026), -1);
    EXPECT_EQ(writer.Messages(4),
              std::vector<QString>{"SQLite Attendance: Unsupported header: AttFoo, skipping."});
}

TEST_F(AttendanceCache, ReReadStartsAtTheUpdateDateMinusTheOverlap) {
    struct Case {
        const char* overlap;
        const char* expectedStart;
    };
    // The update date is 10 October. With no overlap given, the re-read starts 14 days earlier, on
    // 26 September; "0" keeps 10 October, and "3 days" gives 7 October.
    const Case cases[] = {{"", "09/26/2026"}, {"0", "10/10/2026"}, {"3 days", "10/07/2026"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("overlap '") + c.overlap + "'");
        TestWriter fresh;
        const QString folder = temp.path() + "/overlap" + c.overlap;
        ASSERT_TRUE(fresh.SetHDEFolder(folder));
        std::string state = "<SchoolConfig>\r\n<UpdateDate UpdateDateValue=\"10-Oct-2026\"/>\r\n";
        if (*c.overlap)
            state += std::string("<OverlapInDays OverlapValue=\"") + c.overlap + "\"/>\r\n";
        state += "</SchoolConfig>\r\n";
        WriteBytes(folder + "/SchoolConfig.xml", state);
        // Without its cache table everything is read again.
        fresh.StartAttTable("DAILY_ATT");
        // The first call finds no cache table and leaves updateDate at -1. The second call, with
        // the table now present, applies the update date and the overlap.
        EXPECT_EQ(fresh.updateDate, -1);
        fresh.StartAttTable("DAILY_ATT");
        EXPECT_EQ(formatDate(fresh.updateDate, "mm/dd/yyyy"), XString(c.expectedStart));
    }
}

// --- Update files ---------------------------------------------------------------------

TEST_F(AttendanceCache, UpdateFilesOfTheSameSecondNeverReplaceEachOther) {
    SetClock(5, 1, 2027, 9, 7, 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        XTextFile file('\t');
        writer.StartUpdate(file);
        file.writeText(XString("run ") + XString(i) + "\r\n");
        writer.FinishUpdate();
    }
    const QDir folder(temp.path() + "/import");
    names = folder.entryList({"*.HDU*"}, QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"Update 20270105090703.HDU", "Update 20270105090704.HDU",
                                  "Update 20270105090705.HDU"}));
    for (int i = 0; i < names.size(); ++i) {
        const std::string content = ReadBytes(folder.filePath(names[i]));
        EXPECT_NE(content.find("run " + std::to_string(i)), std::string::npos) << i;
        EXPECT_NE(content.find("#pragma update \"2027010509070" + std::to_string(3 + i) + "\""),
                  std::string::npos);
    }
}

TEST_F(AttendanceCache, RowsCountAsSentOnlyOnceTheirUpdateFileIsComplete) {
    StartTable("DAILY_ATT", {"AttStdRef", "AttDate", "AttTimeFrameRef", "AttAttCodeRef"});
    writer.rows = {{"S1", "09/14/2026", "Day", "A"}};
    writer.WriteAttendanceTable(Day(14, 9, 2026), -1);
    // A row of a source without a time-frame column has an empty header.
    writer.cache.Execute("INSERT INTO DAILY_ATT (stdkey, attdate, timeframe, header, newcode) "
                         "VALUES ('S2', '2026-09-14', '', '', 'T')");
    // The extra empty-header clause lets S2, whose row has no header, be marked along with the
    // AttTimeFrameRef rows.
    const char* dailyRows = "(header = ? OR header = '')";

    // An update file that is abandoned (a failed or killed run) marks nothing
    // and never takes an update file's name.
    {
        XTextFile file('\t');
        writer.StartUpdate(file);
        writer.NoteAttendanceSent("DAILY_ATT", dailyRows, "AttTimeFrameRef", 2);
        // Noting the rows changes nothing in the cache until the update file is finished: oldcode
        // is still NULL.
        EXPECT_TRUE(CacheRows("DAILY_ATT")[0].find("|NULL|") != std::string::npos);
        // With updateFile cleared, FinishUpdate has no completed file, and the noted marks are
        // dropped rather than kept for a later file.
        writer.updateFile = nullptr;
        writer.FinishUpdate();
        file.close();
    }
    EXPECT_EQ(writer.PendingAttendanceMarks(), 0);
    EXPECT_EQ(CacheRows("DAILY_ATT"), (std::vector<std::string>{
                                          "S1|2026-09-14|Day|AttTimeFrameRef|A|NULL|||",
                                          "S2|2026-09-14|||T|NULL|||",
                                      }));

    // A completed file marks its rows; the half-written one is cleared away.
    XTextFile file('\t');
    writer.StartUpdate(file);
    writer.NoteAttendanceSent("DAILY_ATT", dailyRows, "AttTimeFrameRef", 2);
    writer.FinishUpdate();
    EXPECT_EQ(writer.PendingAttendanceMarks(), 0);
    // Finishing copies each row's newcode into oldcode: A for S1 and T for S2.
    EXPECT_EQ(CacheRows("DAILY_ATT"), (std::vector<std::string>{
                                          "S1|2026-09-14|Day|AttTimeFrameRef|A|A|||",
                                          "S2|2026-09-14|||T|T|||",
                                      }));
    const QStringList files =
        QDir(temp.path() + "/import").entryList({"Update*"}, QDir::Files, QDir::Name);
    // The abandoned file leaves nothing named Update*, so the only file present is the completed
    // one, ending in .HDU.
    EXPECT_EQ(files.size(), 1);
    EXPECT_TRUE(files.value(0).endsWith(".HDU"));
}

TEST_F(AttendanceCache, CacheMaintenance) {
    ASSERT_TRUE(writer.SetAttendanceDatabase(writer.hdeFolder));
    // true means the table was created. The second call below returns false and leaves the two
    // rows in place.
    EXPECT_TRUE(writer.CreateCacheTable("DAILY_ATT"));
    writer.cache.Execute("INSERT INTO DAILY_ATT (stdkey, attdate, timeframe, header, newcode) "
                         "VALUES ('S1', '2026-09-02', 'Day', 'AttTimeFrameRef', 'A'), "
                         "('S1', '2026-09-09', 'Day', 'AttTimeFrameRef', 'A')");
    // An existing table is kept with its rows.
    EXPECT_FALSE(writer.CreateCacheTable("DAILY_ATT"));
    EXPECT_TRUE(writer.CacheTableExists(writer.cache, "DAILY_ATT"));
    EXPECT_FALSE(writer.CacheTableExists(writer.cache, "PERIOD_ATT"));

    // Only the row dated inside 1 to 8 September loses its code; the 9 September row keeps A.
    writer.BlankNewCodeInSQLiteDB("DAILY_ATT", Day(1, 9, 2026), Day(8, 9, 2026));
    EXPECT_EQ(CacheRows("DAILY_ATT"), (std::vector<std::string>{
                                          "S1|2026-09-02|Day|AttTimeFrameRef||NULL|||",
                                          "S1|2026-09-09|Day|AttTimeFrameRef|A|NULL|||",
                                      }));
    writer.BlankNewCodeInSQLiteDB("DAILY_ATT", Day(5, 9, 2026));
    writer.BlankNewCodeInSQLiteDB("DAILY_ATT", -1);
    // Only the first row is checked after these two calls.
    EXPECT_EQ(CacheRows("DAILY_ATT")[0], "S1|2026-09-02|Day|AttTimeFrameRef||NULL|||");

    // Without UPDATECONFIG the table may be dropped; deleting the database
    // closes it first, and takes a journal left beside it along: played back
    // into the next cache of that name, it would bring old rows back.
    writer.DropCacheTable("DAILY_ATT");
    EXPECT_FALSE(writer.CacheTableExists(writer.cache, "DAILY_ATT"));
    const QString cacheFolder = temp.path() + "/import/Attendance";
    QFile journal(cacheFolder + "/Attendance.db-journal");
    // An empty journal beside the database is enough for the check below.
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    writer.DeleteCacheDatabase();
    EXPECT_FALSE(writer.cache.IsOpen());
    // Hidden entries are listed too, so a leftover journal or any other file would show up here.
    EXPECT_EQ(QDir(cacheFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    // A cache that stays fails the deletion: the old cache must not be used
    // again. Here a folder in its place holds a path too long to be removed.
    const QString name(200, 'x');
    ASSERT_TRUE(QDir().mkpath(cacheFolder + "/Attendance.db/" + name + "/" + name));
    EXPECT_THROW(writer.DeleteCacheDatabase(), XException);
}

// --- A damaged cache ----------------------------------------------------------------

//! Writes bytes over the file at offset.
void Overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
    // ASSERT inside this void helper returns only from the helper; the failure is still recorded
    // on the test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

//! Bytes that are the same on every run and look like nothing in particular.
QByteArray Noise(qint64 size) {
    QByteArray bytes(size, '\0');
    // A fixed seed and a linear congruential step give the same bytes on every run. Each byte is
    // taken from bit 16 upward of the state.
    unsigned state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

TEST_F(AttendanceCache, ADamagedCacheIsSetAsideAndRebuilt) {
    const QString file = temp.path() + "/import/Attendance/Attendance.db";
    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"truncated", [&] { ASSERT_TRUE(QFile::resize(file, QFileInfo(file).size() / 2)); }},
        {"random bytes", [&] { Overwrite(file, 0, Noise(QFileInfo(file).size())); }},
        {"a page in the middle overwritten",
         [&] { Overwrite(file, (QFileInfo(file).size() / 4096 / 2) * 4096, Noise(4096)); }},
        {"a cache table of other columns",
         [&] {
             // A table with the right name but other columns counts as damage too.
             QFile::remove(file);
             sqlite::Database other;
             other.Open(file.toUtf8().constData());
             other.Execute("CREATE TABLE DAILY_ATT (stdkey, attdate, code)");
             other.Execute("INSERT INTO DAILY_ATT VALUES ('S1', '2026-09-14', 'A')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache folder is removed before each case, so the filler always starts a new cache.
        QDir(temp.path() + "/import/Attendance").removeRecursively();
        {
            // A sound cache of some hundred pages, sent up to 10 September.
            TestWriter filler;
            ASSERT_TRUE(filler.SetHDEFolder(temp.path() + "/import"));
            ASSERT_TRUE(filler.SetAttendanceDatabase(filler.hdeFolder));
            ASSERT_TRUE(filler.CreateCacheTable("DAILY_ATT"));
            // 5000 rows, i from 0 to 4999, make the cache large enough to have a middle page.
            filler.cache.Execute(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
                "INSERT INTO DAILY_ATT (stdkey, attdate, timeframe, header, newcode, reason) "
                "SELECT 'Student' || i, '2026-09-14', 'Day', 'AttTimeFrameRef', 'A', 'reason' "
                "FROM n");
        }
        // An update date of 10 September would start a re-read of a sound cache on 27 August. A
        // damaged cache ignores it, as updateDate -1 below shows.
        WriteBytes(temp.path() + "/import/SchoolConfig.xml",
                   "<SchoolConfig>\r\n<UpdateDate UpdateDateValue=\"10-Sep-2026\"/>\r\n"
                   "</SchoolConfig>\r\n");
        c.damage();

        TestWriter reader;
        ASSERT_TRUE(reader.SetHDEFolder(temp.path() + "/import"));
        reader.StartAttTable("DAILY_ATT");
        const std::vector<QString> warnings = reader.Messages(4);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].contains("is damaged")) << warnings[0];
        const QStringList aside = QDir(temp.path() + "/import/Attendance")
                                      .entryList({"Attendance.db.damaged-2026092010*"});
        EXPECT_EQ(aside.size(), 1) << aside.join(", ");
        // The rebuilt cache is empty and is filled from the school start.
        sqlite::Query count(reader.cache);
        count.Prepare("SELECT COUNT(*) FROM DAILY_ATT");
        ASSERT_TRUE(count.Step());
        EXPECT_EQ(count.IntColumn(0), 0);
        EXPECT_EQ(reader.updateDate, -1);
    }

    // A sound cache is kept, and re-read from the update date on.
    TestWriter again;
    ASSERT_TRUE(again.SetHDEFolder(temp.path() + "/import"));
    again.StartAttTable("DAILY_ATT");
    EXPECT_TRUE(again.Messages(4).empty());
    EXPECT_EQ(formatDate(again.updateDate, "mm/dd/yyyy"), XString("08/27/2026"));
}

} // namespace
