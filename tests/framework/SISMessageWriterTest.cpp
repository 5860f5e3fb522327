// SISMessageWriterTest: host line formats and the pending missing lines.
#include "SISMessageWriter.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// One row of the case table: name labels the case in failures and becomes the test name, send
// drives a fresh writer, and out and err hold the exact bytes expected on stdout and stderr, with
// an empty string meaning nothing may be written there.
struct Case {
    const char* name;
    std::function<void(SISMessageWriter&)> send;
    const char* out;
    const char* err;
};

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Besides the line formats, the cases fix how missing lines behave: they go to stderr, only once a
// warning or error arrives, once per repeated pair, and clearMessages drops them.
const Case kCases[] = {
    {"progressWithoutTotal", [](SISMessageWriter& w) { w.outProgress("end_progress", -1); },
     "end_progress\n", ""},
    {"progressWithZeroTotal", [](SISMessageWriter& w) { w.outProgress("start_progress", 0); },
     "start_progress\t0\n", ""},
    {"settingTotals",
     [](SISMessageWriter& w) {
         // A total of -1 leaves the total field out, while 2 adds a tab and the number; the first
         // case shows that 0 still writes its field.
         w.outSetting("start_setting", -1);
         w.outSetting("start_setting", 2);
     },
     "start_setting\nstart_setting\t2\n", ""},
    {"emptyIncrement", [](SISMessageWriter& w) { w.outProgress_increment(""); }, "inc_progress\n",
     ""},
    {"increment", [](SISMessageWriter& w) { w.outProgress_increment("Reading Staff..."); },
     "inc_progress\tReading Staff...\n", ""},
    {"progressWarning", [](SISMessageWriter& w) { w.outProgress_warning("slow"); },
     "warn_progress\tslow\n", ""},
    {"testPutsGroupBeforeResult",
     [](SISMessageWriter& w) { w.outTest("fail", "connection", "Parameter not valid."); },
     "test\tconnection\tfail\tParameter not valid.\n", ""},
    {"version",
     [](SISMessageWriter& w) { w.outVersion("qvx_de", "2.0.7.2", "1.0.8.6", "Q (T)", "/g.pdf"); },
     "version\tqvx_de\t2.0.7.2\t1.0.8.6\tQ (T)\t/g.pdf\n", ""},
    {"paramsWithEmptyHelp",
     [](SISMessageWriter& w) { w.outParams("mainheader", "header", "Heading", ""); },
     "params\tmainheader\theader\tHeading\t\n", ""},
    {"hiddenFileDateSetting",
     [](SISMessageWriter& w) {
         // Fields are tab-joined in order, and an empty last field still leaves its separating
         // tab, as the setting line's trailing tab shows.
         w.outHiddenParam("k", "v");
         w.outFile("k", "*.dat");
         w.outDate("k", "2009-09-08", "2010-06-18");
         w.outSetting_increment("setting", "connection", "dsn", "");
     },
     "hidden_param\tk\tv\nfile\tk\t*.dat\ndate\tk\t2009-09-08\t2010-06-18\n"
     "setting\tconnection\tdsn\t\n",
     ""},
    {"listTypes",
     [](SISMessageWriter& w) {
         // Only these two list types have a line; the next case shows that any other type writes
         // nothing to stdout and an error line to stderr.
         w.outList("school_list", "school", "10", "High");
         w.outList("year_list", "year", "2009", "2009-2010");
     },
     "school_list\tschool\t10\tHigh\nyear_list\tyear\t2009\t2009-2010\n", ""},
    {"unknownListType", [](SISMessageWriter& w) { w.outList("teacher_list", "t", "1", "A"); }, "",
     "error\tlist\tList type not set up.\n"},
    {"duplicateMissingBeforeWarning",
     [](SISMessageWriter& w) {
         // The repeated dsn pair at 75 is written once, and none of the three calls writes
         // anything until the warning at 76 goes to stdout.
         w.outMissing("dsn", "DSN Name missing or blank.");
         w.outMissing("user", "Username missing or blank.");
         w.outMissing("dsn", "DSN Name missing or blank.");
         w.outWarning("connection", "Required parameter missing.");
     },
     "warning\tconnection\tRequired parameter missing.\n",
     "missing\tdsn\tDSN Name missing or blank.\nmissing\tuser\tUsername missing or blank.\n"},
    {"missingBeforeError",
     [](SISMessageWriter& w) {
         // Held missing lines come out ahead of the first error, and the second error does not
         // repeat them.
         w.outMissing("dsn", "DSN Name missing or blank.");
         w.outError("Bridge Problem", "broken");
         w.outError("Bridge Problem", "again");
     },
     "",
     "missing\tdsn\tDSN Name missing or blank.\nerror\tBridge Problem\tbroken\n"
     "error\tBridge Problem\tagain\n"},
    {"clearDropsMissing",
     [](SISMessageWriter& w) {
         // clearMessages discards the held missing line, so only the error reaches stderr.
         w.outMissing("dsn", "DSN Name missing or blank.");
         w.clearMessages();
         w.outError("k", "only this");
     },
     "", "error\tk\tonly this\n"},
    // Texts from the command line and the database: every control
    // character becomes a space, so each line keeps exactly its fields, on
    // every path, the held-back missing lines included.
    {"controlCharactersInFields",
     [](SISMessageWriter& w) {
         // Tab, CR and LF each become one space, so "North\tHigh\r\nSchool" gives "North High
         // School" and the line keeps its four fields.
         w.outList("school_list", "school", "12", "North\tHigh\r\nSchool");
         // ESC, DEL, U+0085 and U+2028 each become one space, while the printable "[31m" after the
         // escape is kept.
         w.outProgress_increment("Reading\x1b[31m\x7f\u0085\u2028done");
         // After cleaning, this pair equals the one at 104, so the expected stderr holds a single
         // missing line: repeats are detected on the cleaned text.
         w.outMissing("d\tsn", "line one\nline two");
         w.outMissing("d sn", "line one line two");
         w.outWarning("options", "Unknown option --fo\to\r\nbar");
         // Tab and vertical tab become two spaces; with the space after the colon, the expected
         // text ends in three spaces.
         w.outError("Bridge Problem", "This command has not been defined: \t\v");
     },
     "school_list\tschool\t12\tNorth High  School\ninc_progress\tReading [31m   done\n"
     "warning\toptions\tUnknown option --fo o  bar\n",
     "missing\td sn\tline one line two\nerror\tBridge Problem\tThis command has not been "
     "defined:   \n"},
    {"missingAloneIsNotWritten",
     [](SISMessageWriter& w) { w.outMissing("dsn", "DSN Name missing or blank."); }, "", ""},
};

class SISMessageWriterCases : public testing::TestWithParam<Case> {};

// A new writer per case keeps missing lines held by one case from reaching the next.
TEST_P(SISMessageWriterCases, writesLines) {
    SISMessageWriter writer;
    CaptureStdout();
    CaptureStderr();
    // Both streams are captured separately, so each case also checks which stream every line goes
    // to.
    GetParam().send(writer);
    const std::string err = GetCapturedStderr();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out, GetParam().out);
    EXPECT_EQ(err, GetParam().err);
}

// Case names become test names, so each must be unique and made only of letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(SISMessageWriter, SISMessageWriterCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(SISMessageWriter, fieldsAreWrittenInUtf8) {
    SISMessageWriter writer;
    CaptureStdout();
    writer.outList("school_list", "school", "3", "École Sainte-Thérèse");
    // The literal is split because a \x escape takes every following hex digit, and the next
    // letter c is one; the accented letters come out as two-byte UTF-8 sequences.
    EXPECT_EQ(GetCapturedStdout(), "school_list\tschool\t3\t\xC3\x89"
                                   "cole Sainte-Th\xC3\xA9r\xC3\xA8se\n");
}

} // namespace
