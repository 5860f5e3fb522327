// SISConfigTest: parameter declarations, requirement checks, params/test replies, log header.
#include "SISConfig.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "HostOutput.h"
#include "LogManager.h"
#include "PasswordCodec.h"
#include "SISMessageWriter.h"
#include "TaskBase.h"
#include "XFolderLock.h"

namespace {

using hostoutput::capture;
using hostoutput::Output;
using hostoutput::withoutTimes;

// A small bridge: a connection group with two alternative sets, a school
// group that needs the connection first.
class TestConfig : public SISConfig {
public:
    // Empties the process-wide message writer first so missing lines queued by an earlier test
    // cannot show up in this one's pending list. The title, short name and version are set before
    // setupFramework, and these same values later reach the task as the bridgeTitle_ and
    // bridgeVersion_ parameters; the short name starts every log file name, as in Test-*-3-*.log.
    TestConfig() {
        SISMessageWriter::instance()->clearMessages();
        bridgeTitle_ = "Test Bridge";
        bridgeShortName_ = "Test";
        bridgeVersion_ = "9.8.7.6";
        setupFramework();
        addParam("connection", "dsn", "DSN Name", "edit", "");
        addParam("connection", "user", "Username", "edit", "");
        // A key ending in encode also makes a plain pwd option, so the required sets below name
        // pwd. Since pwd has no record of its own, its missing line is reported under pwdencode
        // with this title.
        addParam("connection", "pwdencode", "Password", "password", "");
        addParam("connection", "masterfolder", "Data Folder", "folder", "");
        addParam("school", "school", "School Number", "school_list", "");
        // The two connection sets are alternatives tried in order, and the group passes as soon as
        // one set is complete. With masterfolder and pwd given, the first set still fails on dsn
        // and user; those missing lines stay queued while the second set passes.
        addRequiredSet("connection", {"dsn", "user", "pwd"});
        addRequiredSet("connection", {"masterfolder", "pwd"});
        addRequiredSet("school", {"school"});
        // Checking school first checks the whole connection group. If connection fails, only its
        // warning and missing lines appear, and school's own set is never reached.
        addRequiredGroup("school", "connection");
    }

    // When a hook is installed, the hook decides everything and this override emits nothing. That
    // is why a hook that only returns 1 leaves no test line in the output. The default path
    // reports success itself and returns 0.
    int testGroup(const QString& group, QString& message) override {
        if (onTest)
            return onTest(group, message);
        message = "ok";
        emit writeTest("success", group, message);
        return 0;
    }

    // Writes straight into the parsed option map and skips command-line parsing, so keys are given
    // as the framework stores them, such as a plain pwd rather than an encoded one.
    void set(const QString& key, const QString& value) { optionValues_[key] = value; }

    // Empty by default, which selects the built-in success path in testGroup.
    std::function<int(const QString&, QString&)> onTest;
};

// A task that records what the framework hands it and succeeds.
class RecordingTask : public TaskBase {
public:
    // Keeps a copy of the parameters and flags for later checks. The level 8 log line is what the
    // run test looks for in the log copied into the import folder.
    bool Execute(QMap<QString, QString> params, int flags) override {
        received = params;
        receivedFlags = flags;
        emit writeLog(8, "task ran", "RecordingTask::Execute");
        return true;
    }
    QMap<QString, QString> received;
    // Stays 0 unless Execute runs. A run with no export switches passes -1, so the folder-lock
    // test treats a nonzero value as proof that the task ran.
    int receivedFlags = 0;
};

class RunConfig : public TestConfig {
public:
    // The raw pointer is taken before ownership moves into attachTask. It remains usable only
    // while this config object, which now owns the task, is alive.
    RunConfig() {
        auto task = std::make_unique<RecordingTask>();
        recorder = task.get();
        attachTask(std::move(task));
    }
    // argv[0] is a fixed program path, and the given arguments follow it as UTF-8. argv is filled
    // in a second pass, once storage is complete, so every pointer refers into a buffer that
    // outlives the processCommandLine call. Everything the command prints is kept in output, and
    // -1 remains only if the call never sets a result.
    int run(const QStringList& arguments) {
        std::vector<QByteArray> storage{"/opt/bridge/quorvex-bridge"};
        for (const QString& argument : arguments)
            storage.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& bytes : storage)
            argv.push_back(bytes.data());
        int result = -1;
        output = capture([&] { result = processCommandLine(int(argv.size()), argv.data()); });
        return result;
    }
    RecordingTask* recorder = nullptr;
    //! What the last run wrote.
    Output output;
};

// Declares a password-style key that lacks encode. addParam logs one warning, registers the key
// once, and leaves pwd present only because pwdencode derived it.
TEST(SISConfig, passwordKeyWithoutEncodeIsWarnedAndNotDecoded) {
    TestConfig config;
    const Output o =
        capture([&] { config.addParam("global", "secret", "Secret", "password", ""); });
    // withoutTimes replaces the timestamp with TIME. The level field is padded, so the log line is
    // checked exactly.
    EXPECT_EQ(
        withoutTimes(o.out),
        "log\tWarning      \tTIME\tSISConfig::addParam\tParameter: secret is a Password style "
        "parameter, but does not use 'encode' this means it will not be encoded.\n");
    EXPECT_TRUE(config.optionNames().contains("pwd")) << "derived from pwdencode";
    EXPECT_EQ(config.optionNames().count("secret"), 1);
}

// Flag titles are cut to their first 15 characters. "Include inactive students" has 25, so it
// becomes "Include inactiv" and a warning is logged; a title of exactly 15 is kept unchanged.
TEST(SISConfig, longFlagNamesAreCut) {
    TestConfig config;
    BridgeParam* flag = nullptr;
    const Output o = capture([&] {
        flag = config.addParam("global", "inactive", "Include inactive students", "flag", "");
    });
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->paramname, "Include inactiv");
    EXPECT_NE(o.out.find("Parameter: inactive has a paramname that is too long: Include inactive "
                         "students"),
              std::string::npos);
    // Exactly 15 characters stay as they are.
    EXPECT_EQ(config.addParam("global", "f15", "123456789012345", "flag", "")->paramname,
              "123456789012345");
}

// A group that was never set up still registers the option name, but no record is created, so both
// addParam and param() return nullptr for it.
TEST(SISConfig, unknownGroupKeepsTheOptionWithoutARecord) {
    TestConfig config;
    BridgeParam* record = nullptr;
    capture([&] { record = config.addParam("district", "region", "Region", "edit", ""); });
    EXPECT_EQ(record, nullptr);
    EXPECT_TRUE(config.optionNames().contains("region"));
    EXPECT_EQ(config.param("region"), nullptr);
}

// Declaring an existing key again updates the same record in place. The group's list keeps a
// single entry for it rather than adding a second.
TEST(SISConfig, redeclaringUpdatesTheRecord) {
    TestConfig config;
    BridgeParam* again = config.addParam("connection", "dsn", "Data Source", "edit", "help");
    EXPECT_EQ(again, config.param("dsn"));
    EXPECT_EQ(again->paramname, "Data Source");
    EXPECT_EQ(config.groupParams("connection").count(again), 1);
}

// A school_list or year_list parameter depends only on district parameters declared before it.
// year also depends on school, because the constructor had already declared school; school does
// not depend on itself.
TEST(SISConfig, schoolAndYearDependOnAnEarlierDistrict) {
    TestConfig config;
    // School was declared before any district: no dependency.
    EXPECT_TRUE(config.param("school")->dependencies.isEmpty());
    config.addParam("school", "district", "District", "district_list", "");
    BridgeParam* year = config.addParam("school", "year", "Year", "year_list", "");
    BridgeParam* school = config.addParam("school", "school", "School Number", "school_list", "");
    EXPECT_EQ(school->dependencies.keys(), QStringList{"district"});
    EXPECT_EQ(year->dependencies.keys(), (QStringList{"district", "school"}));
}

// Each case builds a fresh config with an extra custom group whose key colour has no record, so
// its missing line uses the generic text. out holds the group warning and err holds the missing
// lines. pending is what the writer still has queued after the check.
TEST(SISConfig, requirementChecks) {
    struct Case {
        const char* name;
        QMap<QString, QString> options;
        QString checked;
        int result;
        std::string out;
        std::string err;
        QStringList pending; // missing lines still queued afterwards
    };
    const Case cases[] = {
        {"firstSetPasses",
         {{"dsn", "d"}, {"user", "u"}, {"pwd", "p"}},
         "connection",
         0,
         "",
         "",
         {}},
        {"laterSetPassesAndEarlierMissingStayQueuedOnce",
         {{"masterfolder", "/data"}, {"pwd", "p"}},
         "connection",
         0,
         "",
         "",
         {"missing\tdsn\tDSN Name missing or blank.", "missing\tuser\tUsername missing or blank."}},
        {"allSetsFailWithEveryMissingKeyOnce",
         {},
         "connection",
         1,
         "warning\tconnection\tRequired parameter missing.\n",
         // pwd has no record of its own; its encoded form names it.
         "missing\tdsn\tDSN Name missing or blank.\nmissing\tuser\tUsername missing or blank.\n"
         "missing\tpwdencode\tPassword missing or blank.\n"
         "missing\tmasterfolder\tData Folder missing or blank.\n",
         {}},
        {"requiredGroupIsCheckedFirst",
         {{"school", "3"}},
         "school",
         1,
         "warning\tconnection\tRequired parameter missing.\n",
         "missing\tdsn\tDSN Name missing or blank.\nmissing\tuser\tUsername missing or blank.\n"
         "missing\tpwdencode\tPassword missing or blank.\n"
         "missing\tmasterfolder\tData Folder missing or blank.\n",
         {}},
        {"groupPassesThenOwnSetFails",
         {{"dsn", "d"}, {"user", "u"}, {"pwd", "p"}},
         "school",
         1,
         "warning\tschool\tRequired parameter missing.\n",
         "missing\tschool\tSchool Number missing or blank.\n",
         {}},
        {"emptyValueCountsAsMissing",
         {{"dsn", ""}, {"user", "u"}, {"pwd", "p"}, {"masterfolder", "/d"}},
         "connection",
         0,
         "",
         "",
         {"missing\tdsn\tDSN Name missing or blank."}},
        {"nameWithoutSetsIsSatisfied", {}, "version", 0, "", "", {}},
        {"unknownKeyIsMissingOrBlank",
         {},
         "custom",
         1,
         "warning\tcustom\tRequired parameter missing.\n",
         "missing\tcolour\tMissing or blank.\n",
         {}},
    };
    // When every connection set fails, pwd occurs in both sets but is reported once, giving four
    // missing lines: dsn, user, pwdencode and masterfolder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConfig config;
        // Added before the options are applied, so only the case named unknownKeyIsMissingOrBlank
        // reaches it.
        config.addRequiredSet("custom", {"colour"});
        for (auto it = c.options.cbegin(); it != c.options.cend(); ++it)
            config.set(it.key(), it.value());
        int result = -1;
        const Output o = capture([&] { result = config.checkRequirements(c.checked); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(SISMessageWriter::instance()->pendingMissing(), c.pending);
        // The writer is a singleton shared by every config, so it is emptied after each case.
        SISMessageWriter::instance()->clearMessages();
    }
}

// With group given, the count of 4 comes first. Each parameter then gets one line carrying key,
// type, title and an empty help field, in the order addParam declared them.
TEST(SISConfig, paramsListsAGroupInDeclarationOrder) {
    TestConfig config;
    config.set("group", "connection");
    QString message;
    int result = -1;
    const Output o = capture([&] { result = config.commandParams(message); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(o.out, "start_progress\t4\nparams\tdsn\tedit\tDSN Name\t\n"
                     "params\tuser\tedit\tUsername\t\nparams\tpwdencode\tpassword\tPassword\t\n"
                     "params\tmasterfolder\tfolder\tData Folder\t\nend_progress\n");
}

// Every case also declares year. Because school already exists, year depends on it, so asking for
// year without a school value fails with Required params missing. Asking for school fails earlier,
// on its connection requirement. The message is returned to the caller even when, as for an edit
// type, out shows no line for it.
TEST(SISConfig, paramsFailures) {
    struct Case {
        const char* name;
        QMap<QString, QString> options;
        int result;
        QString message;
        std::string out;
    };
    const Case cases[] = {
        {"unknownGroup",
         {{"group", "district"}},
         1,
         "No parameters for this group",
         "warning\tgroup\tNo parameters for this group\nstart_progress\t0\nend_progress\n"},
        {"unknownKey",
         {{"paramkey", "colour"}},
         1,
         "colour does not exist in this Bridge.",
         "warning\tparamkey\tcolour does not exist in this Bridge.\nstart_progress\t0\n"
         "end_progress\n"},
        {"groupRequirementsNotMet",
         {{"paramkey", "school"}},
         1,
         "Requirements for group were not met, ie missing/incorrect parameters.",
         "warning\tconnection\tRequired parameter missing.\nstart_progress\t0\nend_progress\n"},
        {"dependencyMissing",
         {{"paramkey", "year"}},
         1,
         "Required params missing.",
         "warning\tparams\tRequired params missing.\nstart_progress\t0\nend_progress\n"},
        {"typeWithoutValues",
         {{"paramkey", "dsn"}},
         1,
         "No parameter return set for type: edit",
         "start_progress\t0\nend_progress\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConfig config;
        config.addParam("global", "year", "Year", "year_list", "");
        for (auto it = c.options.cbegin(); it != c.options.cend(); ++it)
            config.set(it.key(), it.value());
        QString message;
        int result = -1;
        const Output o = capture([&] { result = config.commandParams(message); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(o.out, c.out);
        SISMessageWriter::instance()->clearMessages();
    }
}

// The second connection set is satisfied here, so unlike checkRequirements the dsn and user lines
// of the failed first set are dropped and err stays empty. Only the warning for the undefined
// school list remains.
TEST(SISConfig, paramValuesDropMissingLinesOfEarlierSets) {
    TestConfig config;
    config.set("paramkey", "school");
    config.set("masterfolder", "/data");
    config.set("pwd", "p");
    QString message;
    int result = -1;
    const Output o = capture([&] { result = config.commandParams(message); });
    // The framework's own school list is undefined: a warning, and no
    // missing lines of the dsn/user set before it.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "start_progress\t0\nwarning\tNot defined\tTried to call undefined method: "
                     "school\nend_progress\n");
}

// paramInfo on a single record. Without the validate option, replies sit between start_progress
// and end_progress. A date needs either zero or two values; one value is an error and returns 1.
// With validate set, here to "0", fixed sample replies are given without start_progress, and a
// file record's own filters are ignored.
TEST(SISConfig, valueReplies) {
    struct Case {
        const char* name;
        QString type;
        QStringList values;
        bool validating;
        int result;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"fileFilters",
         "file",
         {"*.mdb", "*.*"},
         false,
         0,
         "start_progress\t0\nfile\tk\t*.mdb\nfile\tk\t*.*\nend_progress\n",
         ""},
        {"dateWithoutValues", "date", {}, false, 0, "start_progress\t0\nend_progress\n", ""},
        {"dateRange",
         "date",
         {"2010-09-01", "2011-06-30"},
         false,
         0,
         "start_progress\t0\ndate\tk\t2010-09-01\t2011-06-30\nend_progress\n",
         ""},
        {"dateWithOneValue",
         "date",
         {"2010-09-01"},
         false,
         1,
         "start_progress\t0\nend_progress\n",
         "error\tDate Settings Incorrect\tIncorrect bridge settings for this date parameter: k\n"},
        {"list",
         "list",
         {},
         false,
         0,
         "start_progress\t0\nlist\tk\t1\tList 1\nlist\tk\t2\tList 2\nlist\tk\t3\tList 3\n"
         "end_progress\n",
         ""},
        {"unknownType",
         "colour",
         {},
         false,
         1,
         "start_progress\t0\nend_progress\n",
         "error\tNo Parameter Return Type Set\tNo parameter return set for type: colour\n"},
        {"cannedSchools",
         "school_list",
         {},
         true,
         0,
         "school_list\tk\t1\tElementary (1)\nschool_list\tk\t2\tMiddle (2)\n"
         "school_list\tk\t3\tHigh School (3)\n",
         ""},
        {"cannedYears",
         "year_list",
         {},
         true,
         0,
         "year_list\tk\t2008\t2008-2009\nyear_list\tk\t2009\t2009-2010\n"
         "year_list\tk\t2010\t2010-2011\n",
         ""},
        {"cannedFiles",
         "file",
         {"*.mdb"},
         true,
         0,
         "file\tk\t*.dat\nfile\tk\t*.exe\nfile\tk\t*.*\n",
         ""},
        {"cannedUnknownType",
         "edit",
         {},
         true,
         1,
         "end_progress\n",
         "error\tNo Parameter Return Type Set\tNo parameter return set for type: edit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConfig config;
        // addParam takes no value list, so the case's values are placed on the returned record
        // afterwards.
        BridgeParam* record = config.addParam("global", "k", "K", c.type, "");
        record->values = c.values;
        if (c.validating)
            config.set("validate", "0");
        QString message;
        int result = -1;
        const Output o = capture([&] { result = config.paramInfo(record, message); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
    }
}

// Failing requirements produce a fail test line carrying "Parameter not valid." and skip
// testGroup. Any std::exception thrown by the test becomes both the message and an error line on
// err. Any other thrown value gives a fixed message. Once the second set passes, the missing lines
// of the first set are dropped.
TEST(SISConfig, testCommand) {
    struct Case {
        const char* name;
        std::function<int(const QString&, QString&)> onTest;
        QMap<QString, QString> options;
        int result;
        QString message;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"requirementsNotMet",
         nullptr,
         {},
         1,
         "Parameter not valid.",
         "start_progress\t0\nwarning\tconnection\tRequired parameter missing.\n"
         "test\tconnection\tfail\tParameter not valid.\nend_progress\n",
         "missing\tdsn\tDSN Name missing or blank.\nmissing\tuser\tUsername missing or blank.\n"
         "missing\tpwdencode\tPassword missing or blank.\n"
         "missing\tmasterfolder\tData Folder missing or blank.\n"},
        {"groupTested",
         nullptr,
         {{"masterfolder", "/d"}, {"pwd", "p"}},
         0,
         "ok",
         "start_progress\t0\ntest\tconnection\tsuccess\tok\nend_progress\n",
         ""},
        {"bridgeFailureKeepsItsResult",
         [](const QString&, QString& m) {
             m = "Connection Failed.";
             return 1;
         },
         {{"dsn", "d"}, {"user", "u"}, {"pwd", "p"}},
         1,
         "Connection Failed.",
         "start_progress\t0\nend_progress\n",
         ""},
        {"exceptionIsAFailure",
         [](const QString&, QString&) -> int { throw std::runtime_error("No support for x"); },
         {{"dsn", "d"}, {"user", "u"}, {"pwd", "p"}},
         1,
         "No support for x",
         "start_progress\t0\nend_progress\n",
         "error\tBridge Problem\tNo support for x\n"},
        {"missingLinesOfEarlierSetsAreDropped",
         [](const QString&, QString&) -> int { throw std::runtime_error("late failure"); },
         {{"masterfolder", "/d"}, {"pwd", "p"}},
         1,
         "late failure",
         "start_progress\t0\nend_progress\n",
         "error\tBridge Problem\tlate failure\n"},
        {"foreignExceptionIsAFailure",
         [](const QString&, QString&) -> int { throw 42; },
         {{"dsn", "d"}, {"user", "u"}, {"pwd", "p"}},
         1,
         "Bridge threw an uncaught exception, please contact Veltrana Software Support to fix "
         "this issue.",
         "start_progress\t0\nend_progress\n",
         "error\tBridge Problem\tBridge threw an uncaught exception, please contact Veltrana "
         "Software Support to fix this issue.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConfig config;
        // Installed before the options are set, so commandTest reaches the hook only when
        // requirements pass.
        config.onTest = c.onTest;
        for (auto it = c.options.cbegin(); it != c.options.cend(); ++it)
            config.set(it.key(), it.value());
        QString message;
        int result = -1;
        const Output o = capture([&] { result = config.commandTest("connection", message); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        SISMessageWriter::instance()->clearMessages();
    }
}

// LogManager::current() is shared, so the folder and base name are set inside capture to keep
// their output off the console. The mask is set to 0 to show that the header ignores it, and it is
// put back to AllOutputs at the end.
TEST(SISConfig, logHeaderMasksPasswordsAndNamesInternalOptions) {
    QTemporaryDir dir;
    LogManager* log = LogManager::current();
    capture([&] {
        log->setFolder(dir.path());
        log->setBaseName("Test-header");
        ASSERT_TRUE(log->setupLogFile());
    });
    log->setMask(0); // the header is written whatever the mask

    TestConfig config;
    const QString encoded = PasswordCodec::encodePassword("Tr0ub4dor");
    config.set("command", "run");
    config.set("pwdencode", encoded);
    config.set("pwd", "Tr0ub4dor");
    config.set("masterfolder", "/data/quorvex");
    // The masked header lines are checked in the file, not in the captured output, since only the
    // file is expected to hold them.
    const Output o = capture([&] { config.LogHeader("extra line"); });
    EXPECT_NE(o.out.find("Test Bridge started."), std::string::npos);

    QFile file(log->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("\r\nTest Bridge File\r\n"));
    EXPECT_TRUE(text.contains("\r\nLog File\r\n")) << "the untitled block comes first";
    EXPECT_TRUE(text.contains("SISConfig::LogHeader: Bridge Framework Version: 1.0.0.2\r\n"));
    EXPECT_TRUE(text.contains("SISConfig::LogHeader: extra line\r\n"));
    EXPECT_TRUE(text.contains("SISConfig::LogHeader: Command: run\r\n"));
    EXPECT_TRUE(text.contains("SISConfig::LogHeader: Switches: \r\n"));
    EXPECT_TRUE(text.contains("SISConfig::LogHeader: masterfolder=/data/quorvex\r\n"));
    // A password-type value is logged as eight asterisks whatever its length. pwd is named as
    // internal only, so neither the encoded nor the plain password appears anywhere in the file.
    EXPECT_TRUE(text.contains("SISConfig::LogHeader: pwdencode=********\r\n"));
    EXPECT_TRUE(text.contains("SISConfig::LogHeader: pwd is internal only.\r\n"));
    EXPECT_FALSE(text.contains(encoded));
    EXPECT_FALSE(text.contains("Tr0ub4dor"));
    log->setMask(LogManager::AllOutputs);
}

// Switches map to task flags. No switch or --all gives -1, --demo and --att give their own bits,
// both together give 0, and --all with --att gives ExportAttendance.
TEST(SISConfig, runHandsTheTaskItsOptionsAndFlags) {
    struct Case {
        QStringList switches;
        int flags;
    };
    const Case cases[] = {{{}, -1},
                          {{"--all"}, -1},
                          {{"--demo"}, TaskBase::ExportTables},
                          {{"--att"}, TaskBase::ExportAttendance},
                          {{"--demo", "--att"}, 0},
                          {{"--all", "--att"}, TaskBase::ExportAttendance}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches.join(" ").toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("import");
        const QString logs = dir.filePath("logs");
        RunConfig config;
        // --logpath is passed as a separate argument while the others use =, so both forms are
        // exercised. The encoded password with its space must reach the task decoded as pwd.
        const int result = config.run(
            QStringList{"run", "--path=" + path, "--logpath", logs, "--masterfolder=/d",
                        "--pwdencode=" + PasswordCodec::encodePassword("pa ss"), "--school=3"}
            << c.switches);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(config.recorder->receivedFlags, c.flags);
        const QMap<QString, QString>& params = config.recorder->received;
        EXPECT_EQ(params.value("command"), "run");
        EXPECT_EQ(params.value("pwd"), "pa ss");
        EXPECT_EQ(params.value("school"), "3");
        EXPECT_EQ(params.value("bridgeTitle_"), "Test Bridge");
        EXPECT_EQ(params.value("bridgeVersion_"), "9.8.7.6");

        // The run's log, with the task's lines, is copied into the import folder.
        const QStringList copied = QDir(path).entryList({"Test-*-3-*.log"}, QDir::Files);
        ASSERT_EQ(copied.size(), 1);
        QFile log(path + "/" + copied.first());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("RecordingTask::Execute: task ran\r\n"));
        EXPECT_EQ(QDir(logs).entryList({"Test-*-3-*.log"}, QDir::Files), copied);
    }
}

// A nonzero result writes a Failed status line with a yyyy/MM/dd hh:mm:ss time and the message,
// ending in CRLF, plus finished.tmp. The missing new/import path is created, and the given result
// is returned unchanged.
TEST(SISConfig, statusFilesEndInCrLf) {
    QTemporaryDir dir;
    TestConfig config;
    const QString folder = dir.filePath("new/import");
    EXPECT_EQ(config.finishCommand(7, folder, "Failed on extraction."), 7);
    QFile status(folder + "/BridgeStatus.tmp");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\tFailed\\t"
                                   "Failed on extraction\\.\\r\\n$")
                    .match(QString::fromUtf8(status.readAll()))
                    .hasMatch());
    QFile finished(folder + "/finished.tmp");
    ASSERT_TRUE(finished.open(QIODevice::ReadOnly));
    EXPECT_EQ(finished.readAll(), "finished\r\n");

    // Without a folder nothing is written and the result passes through.
    EXPECT_EQ(config.finishCommand(0, "", "x"), 0);
}

// The lock of an import folder belongs to a run for its whole length and
// to any other command for the moment it writes its status files. A command
// beside a run leaves the run's status files alone; a run that meets a
// command's short hold waits for it, one that meets a run is refused.
TEST(SISConfig, statusFilesOfAFolderWhoseLockAnotherHolds) {
    // holdMs uses -1 for another holder that keeps the lock for the whole command, 0 for a free
    // folder, and a positive value for a lock released after that many milliseconds.
    struct Case {
        const char* name;
        QStringList command;
        //! How long the other holder keeps the lock; -1: for the whole command.
        int holdMs;
        int result;
        bool taskRuns;
        //! The status line the folder is left with, "" when the earlier one stays.
        const char* status;
    };
    const Case cases[] = {
        {"test beside a run",
         {"test", "--group=connection", "--dsn=d", "--user=u", "--pwd=p"},
         -1,
         0,
         false,
         ""},
        {"test, folder free",
         {"test", "--group=connection", "--dsn=d", "--user=u", "--pwd=p"},
         0,
         0,
         false,
         "\tSucceeded\tSucceeded"},
        {"run beside a run",
         {"run", "--masterfolder=/d", "--pwd=p", "--school=3"},
         -1,
         1,
         false,
         ""},
        {"run beside a status write",
         {"run", "--masterfolder=/d", "--pwd=p", "--school=3"},
         300,
         0,
         true,
         "\tSucceeded\tSucceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("import");
        ASSERT_TRUE(QDir().mkpath(path));
        // The file is given a known earlier line so the test can tell whether the command rewrote
        // it.
        const QByteArray earlier = "2020/01/01 00:00:00\tExtract Running\r\n";
        QFile status(path + "/BridgeStatus.tmp");
        ASSERT_TRUE(status.open(QIODevice::WriteOnly));
        status.write(earlier);
        status.close();

        // Stands in for a second holder of the same import folder. TryLock takes the path in the
        // platform's file-name encoding.
        XFolderLock other;
        if (c.holdMs != 0) {
            ASSERT_EQ(other.TryLock(QFile::encodeName(path).toStdString()), XFolderLock::Locked);
        }
        std::thread release;
        // The thread captures other and c by reference and is joined before they leave scope. A
        // std::thread still joinable when destroyed ends the program.
        if (c.holdMs > 0)
            release = std::thread([&other, &c] {
                QThread::msleep(c.holdMs);
                other.Unlock();
            });
        RunConfig config;
        const int result = config.run(
            c.command + QStringList{"--path=" + path, "--logpath=" + dir.filePath("logs")});
        if (release.joinable())
            release.join();

        EXPECT_EQ(result, c.result) << config.output.out << config.output.err;
        // A task that ran received -1 from a run without switches, so a nonzero value shows it
        // ran; 0 means the framework never called Execute.
        EXPECT_EQ(config.recorder->receivedFlags != 0, c.taskRuns);
        ASSERT_TRUE(status.open(QIODevice::ReadOnly));
        const QByteArray line = status.readAll();
        status.close();
        // An empty pattern means the earlier line must remain byte for byte and finished.tmp must
        // not exist. Otherwise a new status line matching the pattern and finished.tmp are both
        // required.
        if (*c.status) {
            EXPECT_TRUE(QString::fromUtf8(line).contains(QRegularExpression(c.status)))
                << line.toStdString();
            EXPECT_TRUE(QFile::exists(path + "/finished.tmp"));
        } else {
            EXPECT_EQ(line, earlier);
            EXPECT_FALSE(QFile::exists(path + "/finished.tmp"));
        }
        // The command still answers the host.
        if (c.command.first() == "test") {
            EXPECT_NE(config.output.out.find("test\tconnection\tsuccess\tok\n"), std::string::npos)
                << config.output.out;
        }
    }
}

} // namespace
