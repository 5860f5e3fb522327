// BridgeBaseTest: the Quorvex bridge's requirements, group tests, connection values and lists.
#include "BridgeBase.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

#include <string>

#include "HostOutput.h"
#include "PasswordCodec.h"
#include "SISMessageWriter.h"

namespace {

using hostoutput::capture;
using hostoutput::Output;
using hostoutput::withoutTimes;

// Test double that exposes option setting. Its constructor clears the process-wide
// SISMessageWriter so each bridge starts with no pending entries. set() writes each given key and
// value into optionValues_, overwriting any earlier value and leaving other options as they were.
class TestBridge : public BridgeBase {
public:
    // The writer is a singleton shared by every test, so without this clear, entries queued by an
    // earlier bridge would show up in pendingMissing().
    TestBridge() { SISMessageWriter::instance()->clearMessages(); }
    void set(const QMap<QString, QString>& options) {
        for (auto it = options.cbegin(); it != options.cend(); ++it)
            optionValues_[it.key()] = it.value();
    }
};

// The reasons logged when the data source Q is unknown and no Access folder
// is given: one Error line for each attempt.
const std::string missingDataSourceReasons =
    "log\tError        \tTIME\t\tCould not open the data source Q: Error number: 0 [IM002] "
    "[unixODBC][Driver Manager]Data source name not found and no default driver specified  "
    "COM Error Code = 80004005, Code Meaning = Unspecified error  Source = ODBC, Description "
    "= [IM002] [unixODBC][Driver Manager]Data source name not found and no default driver "
    "specified\n"
    "log\tError        \tTIME\t\tCould not open an MS Access folder (none given): Error "
    "number: ffffffff [HY000] Could not find file '//Student/Student.mdb'.  COM Error Code "
    "= 80004005, Code Meaning = Unspecified error  Source = Access, Description = [HY000] "
    "Could not find file '//Student/Student.mdb'.\n";

// Parameters are listed as key:type pairs in declaration order. The QStringList comparison is
// element by element, so reordering a group's parameters fails this test even when the set of keys
// is unchanged.
TEST(BridgeBase, declaresTheConnectionAndSchoolGroups) {
    TestBridge bridge;
    QStringList connection;
    // groupParams yields pointers to BridgeParam entries owned by the bridge. The list is read
    // while the bridge is alive and never kept.
    for (const BridgeParam* p : bridge.groupParams("connection"))
        connection << p->key + ":" + p->type;
    EXPECT_EQ(connection, (QStringList{"mainheader:header", "dsnheader:header", "dsnlabel:label",
                                       "dsn:edit", "folderheader:header", "folderlabel:label",
                                       "masterfolder:folder", "loginheader:header",
                                       "loginlabel:label", "user:edit", "pwdencode:password"}));
    QStringList school;
    for (const BridgeParam* p : bridge.groupParams("school"))
        school << p->key + ":" + p->type;
    EXPECT_EQ(school,
              (QStringList{"schoolheader:header", "schoollabel:label", "school:school_list"}));
    // No district is declared, so the school list depends on nothing.
    EXPECT_TRUE(bridge.param("school")->dependencies.isEmpty());
    // The decoded password has an option of its own.
    EXPECT_TRUE(bridge.optionNames().contains("pwd"));
    // The title and version are fixed option values that exist without any set() call. The minimum
    // version is checked through optionValues(), which has no entry for it at all.
    EXPECT_EQ(bridge.option("bridgeTitle_"), "Veltrana Data Extractor for Quorvex");
    EXPECT_EQ(bridge.option("bridgeVersion_"), "2.0.7.2");
    EXPECT_FALSE(bridge.optionValues().contains("bridgeMinVersion_"));
}

// Each case runs checkRequirements on a group and expects result 0 and nothing on stdout, even
// when values are absent. Absent values are instead queued as pending "missing" entries in the
// writer. Example: mysqlWithEncodedPassword sets dsn and user and only the encoded password. It
// still gets a pwdencode entry, so the check looks at the decoded pwd option rather than
// pwdencode.
TEST(BridgeBase, connectionRequirements) {
    // Built at run time with the real codec, so the cases do not depend on the literal text of an
    // encoded password.
    const QString encoded = PasswordCodec::encodePassword("secret");
    struct Case {
        const char* name;
        QMap<QString, QString> options;
        QString checked;
        int result;
        QStringList pending;
    };
    const Case cases[] = {
        {"mysqlWithPlainPassword",
         {{"dsn", "Q"}, {"user", "u"}, {"pwd", "p"}},
         "connection",
         0,
         {}},
        {"mysqlWithEncodedPassword",
         {{"dsn", "Q"}, {"user", "u"}, {"pwdencode", encoded}},
         "connection",
         0,
         {"missing\tpwdencode\tPassword missing or blank."}},
        {"accessFolderAndPassword",
         {{"masterfolder", "/data"}, {"pwdencode", encoded}, {"pwd", "secret"}},
         "connection",
         0,
         {"missing\tdsn\tDSN Name missing or blank.", "missing\tuser\tUsername missing or blank."}},
        {"accessFolderAndEncodedOnly",
         {{"masterfolder", "/data"}, {"pwdencode", encoded}},
         "connection",
         0,
         {"missing\tdsn\tDSN Name missing or blank.", "missing\tuser\tUsername missing or blank.",
          "missing\tpwdencode\tPassword missing or blank."}},
        {"runWithAccessSettings",
         {{"masterfolder", "/data"},
          {"pwdencode", encoded},
          {"pwd", "secret"},
          {"school", "1"},
          {"path", "/import"}},
         "run",
         0,
         {"missing\tdsn\tDSN Name missing or blank.", "missing\tuser\tUsername missing or blank."}},
    };
    // Each case gets a fresh bridge, so options from one case never leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBridge bridge;
        bridge.set(c.options);
        int result = -1;
        // capture runs the lambda and collects what it printed. The result is copied out through
        // the reference capture.
        const Output o = capture([&] { result = bridge.checkRequirements(c.checked); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(o.out, "");
        // Pending entries keep their queue order: dsn, then user, then pwdencode in the case that
        // lacks all three.
        EXPECT_EQ(SISMessageWriter::instance()->pendingMissing(), c.pending);
        // Clearing after the check keeps this case's entries out of tests that read the writer
        // without building a TestBridge.
        SISMessageWriter::instance()->clearMessages();
    }
}

// Unlike the pending entries above, a missing school on the "run" group fails the check with
// result 1. It prints a warning on stdout and the missing line on stderr at once, even though the
// connection values are all present.
TEST(BridgeBase, runNeedsTheSchool) {
    TestBridge bridge;
    bridge.set({{"dsn", "Q"}, {"user", "u"}, {"pwd", "p"}, {"path", "/import"}});
    int result = -1;
    const Output o = capture([&] { result = bridge.checkRequirements("run"); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(o.out, "warning\tschool\tRequired parameter missing.\n");
    EXPECT_EQ(o.err, "missing\tschool\tSchool Number missing or blank.\n");
}

// testGroup always prints the "Beginning test..." progress line first, then returns 0 or 1 and
// fills message. Group names match exactly, so "School" is undefined. A relative folder is refused
// before any database detection is logged. An unknown data source logs one reason per attempt
// before the fail line.
TEST(BridgeBase, groupTests) {
    struct Case {
        const char* name;
        QString group;
        QMap<QString, QString> options;
        int result;
        QString message;
        std::string out;
        std::string err;
    };
    // The school case passes with only the school option set. This shows that its validation opens
    // no database.
    const Case cases[] = {
        {"schoolIsValidatedWithoutTheDatabase",
         "school",
         {{"school", "12"}},
         0,
         "District and School Validated.",
         "inc_progress\tBeginning test...\ntest\tschool\tsuccess\tDistrict and School "
         "Validated.\n",
         ""},
        {"unknownGroup",
         "global",
         {},
         1,
         "Group is undefined, there is a problem with the bridge, please report this problem to "
         "Veltrana Support.",
         "inc_progress\tBeginning test...\n",
         "error\tGroup Undefined\tGroup is undefined, there is a problem with the bridge, please "
         "report this problem to Veltrana Support.\n"},
        {"groupNamesAreCaseSensitive",
         "School",
         {},
         1,
         "Group is undefined, there is a problem with the bridge, please report this problem to "
         "Veltrana Support.",
         "inc_progress\tBeginning test...\n",
         "error\tGroup Undefined\tGroup is undefined, there is a problem with the bridge, please "
         "report this problem to Veltrana Support.\n"},
        {"connectionToAMissingDataSourceFails",
         "connection",
         {{"dsn", "Q"}},
         1,
         "Connection Failed.",
         // The reason of each attempt: the data source, then the (default) folder.
         "inc_progress\tBeginning test...\nlog\tInformational\tTIME\t\tDetecting Database Type\n" +
             missingDataSourceReasons + "test\tconnection\tfail\tConnection Failed.\n",
         ""},
        {"relativeDataFolderIsRefused",
         "connection",
         {{"masterfolder", "./data"}},
         1,
         "No support for relative paths: ./data",
         "inc_progress\tBeginning test...\n",
         "error\tBridge Problem\tNo support for relative paths: ./data\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBridge bridge;
        bridge.set(c.options);
        QString message;
        int result = -1;
        // message is passed by reference and holds the same text the test or error line carries.
        const Output o = capture([&] { result = bridge.testGroup(c.group, message); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(message, c.message);
        // Log lines carry timestamps, so out is normalised by withoutTimes to match the TIME
        // placeholder in the expected text. err carries no timestamps and is compared raw.
        EXPECT_EQ(withoutTimes(o.out), c.out);
        EXPECT_EQ(o.err, c.err);
    }
}

// Trace of the folder normalisation: backslashes become slashes and a trailing slash is added only
// when missing. So "/srv\\quorvex\\" gives "/srv/quorvex/", "C:/Data" gives "C:/Data/", and an
// empty folder gives "/".
TEST(BridgeBase, connectionValues) {
    struct Case {
        QString given;
        QString folder;
    };
    const Case cases[] = {
        {"C:/Data", "C:/Data/"},
        {"/srv/quorvex", "/srv/quorvex/"},
        {"/srv/quorvex/", "/srv/quorvex/"},
        {"/srv\\quorvex\\", "/srv/quorvex/"},
        {"", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        TestBridge bridge;
        // pwdencode holds text that is not a real encoding. This proves that the password value
        // comes from pwd and that pwdencode is not read here.
        bridge.set({{"masterfolder", c.given},
                    {"dsn", "Quorvex"},
                    {"user", "reader"},
                    {"pwd", "secret"},
                    {"pwdencode", "ignored"}});
        BridgeBase::ConnectionValues values;
        QString message;
        // A false return here ends the whole test, not only this case, since ASSERT returns from
        // the test body.
        ASSERT_TRUE(bridge.readConnectionValues(values, message));
        EXPECT_EQ(values.folder, c.folder);
        EXPECT_EQ(values.dataSource, "Quorvex");
        EXPECT_EQ(values.user, "reader");
        EXPECT_EQ(values.password, "secret") << "the decoded password, not the encoded one";
        // No year option is set, so year stays empty.
        EXPECT_EQ(values.year, "");
    }
}

// sortSchools orders by the number as text, not by numeric value, so "10" sorts before "2". The
// sort is stable, so the two schools numbered "1" keep their given order: Elementary, then Annex.
TEST(BridgeBase, schoolsAreOrderedByNumberText) {
    QList<BridgeBase::School> schools = {
        {"2", "Middle"}, {"10", "High"}, {"1", "Elementary"}, {"\xE9", "Accent"}, {"1", "Annex"}};
    // The key is rebuilt with fromLatin1 because the char literal in the initializer list is read
    // as UTF-8. The literal is split in two so that the hex escape does not swallow the letters
    // that follow it.
    schools[3].first = QString::fromLatin1("\xE9"
                                           "cole");
    BridgeBase::sortSchools(schools);
    QStringList names;
    for (const auto& school : schools)
        names << school.second;
    // Bytes compare signed, so a Latin-1 letter above 127 comes first;
    // equal numbers keep their order.
    EXPECT_EQ(names, (QStringList{"Accent", "Elementary", "Annex", "High", "Middle"}));
}

// A failed school lookup is reported as a warning line on stdout, after the same two logged
// connection reasons as the group test, and schoolList returns 1.
TEST(BridgeBase, schoolListFailureIsAWarning) {
    TestBridge bridge;
    bridge.set({{"dsn", "Q"}});
    int result = -1;
    const Output o = capture([&] { result = bridge.schoolList("school"); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(withoutTimes(o.out),
              "log\tInformational\tTIME\t\tDetecting Database Type\n" + missingDataSourceReasons +
                  "warning\tLoading Schools "
                  "Failed\tLoading "
                  "Schools failed.  Consult the logs to discover what the problem is.\n");
}

// With no options set, the district and year lists return 1 and print nothing to either stream.
TEST(BridgeBase, districtAndYearListsAreEmpty) {
    TestBridge bridge;
    const Output o = capture([&] {
        EXPECT_EQ(bridge.districtList("district"), 1);
        EXPECT_EQ(bridge.yearList("year"), 1);
    });
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
}

// bridgeDefaults prints one setting line per value in a fixed order: path, dsn, user, pwdencode,
// school. SISPassword passes through unchanged as pwdencode, and the extra Other attribute prints
// nothing. user is empty for both elements, and the attribute-less second element gives every
// setting an empty value.
TEST(BridgeBase, defaultsOfOneSchoolConfiguration) {
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QString("<HLSchoolConfFile><HLSchoolConf SchoolNumber=\"7\" SISPassword=\"2v27\" "
                "SISImportFolder=\"/srv/import\" SISDSN=\"Quorvex\" Other=\"x\"/>"
                "<HLSchoolConf/></HLSchoolConfFile>")));
    // elementsByTagName returns both HLSchoolConf elements in document order, so index 0 is the
    // full one and index 1 the empty one.
    const QDomNodeList confs = document.elementsByTagName("HLSchoolConf");
    TestBridge bridge;
    const Output full = capture([&] { bridge.bridgeDefaults(confs.at(0).toElement()); });
    EXPECT_EQ(full.out, "setting\tdefault\tpath\t/srv/import\nsetting\tconnection\tdsn\tQuorvex\n"
                        "setting\tconnection\tuser\t\nsetting\tconnection\tpwdencode\t2v27\n"
                        "setting\tschool\tschool\t7\n");
    const Output empty = capture([&] { bridge.bridgeDefaults(confs.at(1).toElement()); });
    EXPECT_EQ(empty.out, "setting\tdefault\tpath\t\nsetting\tconnection\tdsn\t\n"
                         "setting\tconnection\tuser\t\nsetting\tconnection\tpwdencode\t\n"
                         "setting\tschool\tschool\t\n");
}

} // namespace
