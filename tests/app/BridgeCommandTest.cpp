// BridgeCommandTest: the quorvex-bridge program run as the host runs it.
//
// Each test starts the built program (QVX_BRIDGE) with a command line and
// compares its standard output, standard error, exit code and status files.
// HOME and the XDG folders point into the build tree, so the documents
// folder used for fallback logs is a throwaway one.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// exitCode stays -1 when the program cannot start or does not finish, so the exit-code checks fail
// as well.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Empty when QVX_BRIDGE is unset; SetUp stops every test in that case.
QString bridgePath() {
    return qEnvironmentVariable("QVX_BRIDGE");
}

// Console log lines carry the time of day; the comparisons leave it out.
QString withoutTimes(QString text) {
    // Only a time framed by tabs matches, which is the third field of a console log line. For
    // example, "log\tError        \t09:15:02\t..." becomes "log\tError        \tTIME\t...".
    static const QRegularExpression time("\\t\\d\\d:\\d\\d:\\d\\d\\t");
    return text.replace(time, "\tTIME\t");
}

// The output without the console log lines.
QString withoutLogLines(const QString& text) {
    // Splitting on LF leaves an empty last piece after a final line feed, and join puts the line
    // feed back, so "a\nlog\tx\n" becomes "a\n".
    QStringList kept;
    for (const QString& line : text.split('\n')) {
        if (!line.startsWith("log\t"))
            kept << line;
    }
    return kept.join('\n');
}

Result runBridge(const QStringList& arguments) {
    Result result;
    QProcess process;
    process.start(bridgePath(), arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << bridgePath().toStdString()
                      << " (QVX_BRIDGE must name the built program)";
        return result;
    }
    // Standard input is closed at once, so the program sees end of input instead of waiting for
    // the host.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        // After a timeout the process is killed and reaped before the QProcess object is
        // destroyed; the result keeps exit code -1.
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the bridge did not finish";
        return result;
    }
    // A crash is reported, but the exit code and output are still collected for the other checks.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed";
    result.exitCode = process.exitCode();
    result.out = withoutTimes(QString::fromUtf8(process.readAllStandardOutput()));
    // Standard error is not time-masked, because the tests expect no log lines there.
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // The "<missing>" marker makes a comparison with expected content fail with a readable value
    // instead of an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Checks BridgeStatus.tmp ("<time>\t<status>\t<text>" CR LF) and finished.tmp.
void expectStatus(const QString& folder, const QString& status, const QString& text) {
    const QString line = QString::fromUtf8(readFile(folder + "/BridgeStatus.tmp"));
    // The pattern is anchored to the whole file, so it holds exactly one line: a yyyy/MM/dd
    // hh:mm:ss stamp, the status and the text. Escaping keeps the "." at the end of the texts
    // literal.
    const QRegularExpression expected("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\t" +
                                      QRegularExpression::escape(status + "\t" + text) + "\\r\\n$");
    EXPECT_TRUE(expected.match(line).hasMatch()) << line.toStdString();
    EXPECT_EQ(readFile(folder + "/finished.tmp"), "finished\r\n");
}

void expectNoStatus(const QString& folder) {
    EXPECT_FALSE(QFile::exists(folder + "/BridgeStatus.tmp"));
    EXPECT_FALSE(QFile::exists(folder + "/finished.tmp"));
}

// The exact usage text expected on standard error for every malformed command line.
const QString kUsage =
    "Usage: quorvex-bridge [command] [--all] [--att] [--demo] [--help] [--group=value] "
    "[--paramkey=value] [--path=value] [--logpath=value] [--log=value] [--validate=value] "
    "[--inactivedate=value] [--dsn=value] [--masterfolder=value] [--user=value] "
    "[--pwdencode=value] [--pwd=value] [--school=value]\n";

// "secret" in the host's password encoding.
const QString kEncodedSecret = "m#2T2#m72Tmb";

class BridgeCommand : public testing::Test {
protected:
    // An ASSERT in SetUp skips the test body. path is a not-yet-existing "import" subfolder, which
    // the program creates when it writes the status files.
    void SetUp() override {
        ASSERT_FALSE(bridgePath().isEmpty()) << "QVX_BRIDGE is not set";
        ASSERT_TRUE(folder.isValid());
        path = folder.path() + "/import";
    }
    // The options that satisfy every requirement of run (MS Access set-up).
    QStringList runOptions(const QString& school = "1") const {
        // The school defaults to "1", and --path sends the status files into the temporary folder.
        return {"--masterfolder=/srv/quorvex", "--pwdencode=" + kEncodedSecret,
                "--school=" + school, "--path=" + path};
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir folder;
    QString path;
};

// Every case exits with 1, prints the usage on standard error and leaves no status files, even
// when a --path is given.
TEST_F(BridgeCommand, malformedCommandLinesPrintTheUsage) {
    struct Case {
        const char* name;
        QStringList arguments;
        QString out;
    };
    // An empty progress bracket: a total of 0 and then the end.
    const QString bracket = "start_progress\t0\nend_progress\n";
    // A parsing warning appears twice: as a console log line from the Qt message handler and as a
    // host "warning" line under the key "options", followed by the bracket.
    const auto warned = [&](const QString& text) {
        return "log\tWarning      \tTIME\tSISConfig::qMessageOutput\t" + text +
               "\nwarning\toptions\t" + text + "\n" + bracket;
    };
    // "help" and "--help" print only the bracket. In "switchWithValue" the "=yes" on a switch
    // makes "version" the surplus argument, reported with a "--" prefix.
    const Case cases[] = {
        {"noCommand", {}, warned("Lacking required argument")},
        {"helpCommand", {"help", "--path=" + path}, bracket},
        {"helpSwitch", {"version", "--help", "--path=" + path}, bracket},
        {"unknownOption",
         {"version", "--colour=red", "--path=" + path},
         warned("Unknown option --colour")},
        {"shortOption", {"version", "-x"}, warned("Unknown option -x")},
        {"twoCommands", {"version", "run", "--path=" + path}, warned("Too many arguments --run")},
        {"switchWithValue", {"--all=yes", "version"}, warned("Too many arguments --version")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runBridge(c.arguments);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.toStdString(), c.out.toStdString());
        EXPECT_EQ(r.err.toStdString(), kUsage.toStdString());
        expectNoStatus(path);
    }
}

// A bare "--" is the one parse failure that exits with 2 and prints neither the usage nor the
// bracket.
TEST_F(BridgeCommand, bareDoubleDashEndsWithCodeTwo) {
    const Result r = runBridge({"version", "--path=" + path, "--"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out.toStdString(),
              "log\tWarning      \tTIME\tSISConfig::qMessageOutput\t'--' feature not supported, "
              "yet\nwarning\toptions\t'--' feature not supported, yet\n");
    EXPECT_EQ(r.err, "");
    expectNoStatus(path);
}

TEST_F(BridgeCommand, version) {
    // The guide path is derived from the program's own folder, so the expected reply follows
    // wherever the build puts the program.
    const QString guide = QFileInfo(bridgePath()).absolutePath() + "/help/QuorvexGuide.pdf";
    const QString reply = "start_progress\t1\nversion\tqvx_de\t2.0.7.2\t1.0.8.6\tQuorvex (Data "
                          "Extractor)\t" +
                          guide + "\nend_progress\n";

    // Without --path, no status files are checked.
    Result r = runBridge({"version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), reply.toStdString());
    EXPECT_EQ(r.err, "");

    // A validate value that is no integer leaves normal mode on; the status
    // files appear only with a path.
    r = runBridge({"--validate=abc", "version", "--path=" + path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), reply.toStdString());
    expectStatus(path, "Succeeded", "Succeeded");
}

// With --validate=n a command follows scenario n instead of its real work. The exit code equals n,
// and only scenario 0 writes "Succeeded".
TEST_F(BridgeCommand, validationScenarios) {
    struct Case {
        const char* command;
        int n;
        QString out;
        QString status; // text of a failed status line
    };
    const QString start0 = "start_progress\t0\n";
    const QString end = "end_progress\n";
    // The total of 10 matches the ten inc_progress lines that follow.
    const QString extract =
        "start_progress\t10\ninc_progress\tStart Extraction...\ninc_progress\tValidate "
        "Connection Successful, using Oracle (ODBC) with prefix.\ninc_progress\tReading Look up "
        "Tables\ninc_progress\tReading Custom Field List...\ninc_progress\tReading Student "
        "Transportation...\ninc_progress\tReading Student Demographics...\ninc_progress\tReading "
        "Student Grades...\ninc_progress\tReading Student Period Attendance (08/25/2008 to "
        "08/31/2008)...\ninc_progress\tReading Cached Period Attendance...\ninc_progress\tExport "
        "complete.\nend_progress\n";
    // An empty expected output means nothing is written to standard output, and "start0" alone
    // means a bracket that is never closed.
    const Case cases[] = {
        {"version", 1, "start_progress\t1\n", "Failed retrieving version."},
        {"version", 2, "", "Failed retrieving version."},
        {"version", 3, start0 + end, "Failed retrieving version."},
        {"version", 7, start0 + end, "Failed retrieving version."},
        {"defaults", 0, start0 + end, ""},
        {"defaults", 1, start0 + end, "Failed retrieving default settings."},
        {"defaults", 2, "", "Failed retrieving default settings."},
        {"defaults", 3, start0, "Failed retrieving default settings."},
        {"test", 0,
         start0 +
             "inc_progress\tBeginning test...\ntest\tconnection\tsuccess\tConnection "
             "Successful.\n" +
             end,
         ""},
        {"test", 1, start0 + "test\tconnection\tfail\tParameter not valid.\n" + end,
         "Parameter not valid."},
        {"test", 2, "", "Failed testing parameters."},
        {"test", 3, start0, "Failed testing parameters."},
        {"test", 4, start0 + end, "Failed testing parameters."},
        {"run", 0, extract, ""},
        {"run", 1, start0 + end, "Failed on extraction."},
        {"run", 2, "", "Failed on extraction."},
        {"run", 3, start0, "Failed on extraction."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.n));
        // Each case starts without status files, so the ones checked come from this run.
        QDir(path).removeRecursively();
        // --group and runOptions() satisfy every requirement, so the scenario alone decides the
        // outcome.
        QStringList arguments = {c.command, "--validate=" + QString::number(c.n),
                                 "--group=connection"};
        arguments << runOptions();
        const Result r = runBridge(arguments);
        EXPECT_EQ(r.exitCode, c.n);
        // Log lines are dropped here because their content varies with the command.
        EXPECT_EQ(withoutLogLines(r.out).toStdString(), c.out.toStdString());
        EXPECT_EQ(r.err, "");
        if (c.n == 0)
            expectStatus(path, "Succeeded", "Succeeded");
        else
            expectStatus(path, "Failed", c.status);
    }
}

// Every failure of params in normal mode, and every validation scenario with
// and without a paramkey: the lines, the exit code and the exact status text.
// In normal mode a result of 1 always reads "Failed retrieving parameters.";
// in validation mode the status text is what the scenario left, empty or not.
TEST_F(BridgeCommand, paramsStatusText) {
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString out;
        QString err;
        QString status; // text of the status line; "Succeeded" for exit code 0
    };
    const QString start0 = "start_progress\t0\n";
    const QString end = "end_progress\n";
    const QString generic = "Failed retrieving parameters.";
    const QString missingGroup = "missing\tgroup\tGroup missing or blank.\n";
    const QString missingConnection = "missing\tdsn\tDSN Name missing or blank.\n"
                                      "missing\tuser\tUsername missing or blank.\n"
                                      "missing\tpwdencode\tPassword missing or blank.\n"
                                      "missing\tmasterfolder\tData Folder missing or blank.\n";
    const QString noGroup = "warning\tgroup\tNo parameters for this group\n";
    const QString requirements =
        "Requirements for group were not met, ie missing/incorrect parameters.";
    const QString schools = "school_list\tschool\t1\tElementary (1)\n"
                            "school_list\tschool\t2\tMiddle (2)\n"
                            "school_list\tschool\t3\tHigh School (3)\n";
    // Normal-mode failures all map to the generic status text, while validation mode keeps
    // whatever text the scenario set, even an empty one.
    const Case cases[] = {
        // Normal mode.
        {"unknownGroup", {"--group=district"}, 1, noGroup + start0 + end, "", generic},
        {"unknownParamkey",
         {"--paramkey=colour"},
         1,
         "warning\tparamkey\tcolour does not exist in this Bridge.\n" + start0 + end,
         missingGroup,
         generic},
        {"paramkeyWithoutValueHandler",
         {"--paramkey=dsn"},
         1,
         start0 + end,
         "error\tNo Parameter Return Type Set\tNo parameter return set for type: edit\n",
         generic},
        {"requirementsNotMet",
         {"--paramkey=school"},
         1,
         "warning\tconnection\tRequired parameter missing.\n" + start0 + end,
         missingGroup + missingConnection,
         generic},
        // Validation mode, group listing.
        {"group0", {"--validate=0", "--group=school"}, 0, "", "", "Succeeded"},
        {"group0UnknownGroup",
         {"--validate=0", "--group=district"},
         1,
         noGroup + start0 + end,
         "",
         "No parameters for this group"},
        {"group1", {"--validate=1", "--group=connection"}, 1, start0 + end, "", ""},
        {"group2", {"--validate=2", "--group=connection"}, 2, "", "", ""},
        {"group3", {"--validate=3", "--group=connection"}, 3, start0, "", ""},
        {"group4",
         {"--validate=4", "--group=connection"},
         4,
         noGroup + start0 + end,
         "",
         "No parameters for this group"},
        {"group7", {"--validate=7", "--group=connection"}, 7, start0 + end, "", ""},
        // Validation mode, values of one parameter.
        {"paramkey0",
         {"--validate=0", "--paramkey=school", "--masterfolder=/d", "--pwd=x"},
         0,
         schools,
         "",
         "Succeeded"},
        {"paramkey1",
         {"--validate=1", "--paramkey=school"},
         1,
         "warning\tconnection\tRequired parameter missing.\n" + start0 + end,
         missingGroup,
         requirements},
        {"paramkey2", {"--validate=2", "--paramkey=school"}, 2, "", "", ""},
        {"paramkey3", {"--validate=3", "--paramkey=school"}, 3, start0, "", ""},
        {"paramkey4",
         {"--validate=4", "--paramkey=school"},
         4,
         "warning\tparamkey\tschool does not exist in this Bridge.\n" + start0 + end,
         missingGroup,
         "school does not exist in this Bridge."},
        {"paramkey7", {"--validate=7", "--paramkey=school"}, 7, start0 + end, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path).removeRecursively();
        // The command and --path come first, then the case's own options.
        const Result r = runBridge(QStringList{"params", "--path=" + path} << c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // When the expected output is left empty for a success, only the opening total of 3 is
        // pinned, not the listing itself.
        if (c.exitCode == 0 && c.out.isEmpty())
            EXPECT_TRUE(r.out.startsWith("start_progress\t3\n")) << r.out.toStdString();
        else
            EXPECT_EQ(r.out.toStdString(), c.out.toStdString());
        EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
        if (c.exitCode == 0)
            expectStatus(path, "Succeeded", "Succeeded");
        else
            expectStatus(path, "Failed", c.status);
    }
}

TEST_F(BridgeCommand, validationOfParameterValues) {
    // Scenario 0 gives the canned values of the parameter's type.
    Result r =
        runBridge({"params", "--validate=0", "--paramkey=school", "--masterfolder=/d", "--pwd=x"});
    // No --path here, so no status files are checked; the canned school values need no database.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "school_list\tschool\t1\tElementary (1)\n"
                                   "school_list\tschool\t2\tMiddle (2)\n"
                                   "school_list\tschool\t3\tHigh School (3)\n");
    // Scenario 1 warns and then queues a missing line that nothing flushes;
    // the warning flushes the line the {group} set queued.
    r = runBridge({"params", "--validate=1", "--paramkey=school", "--path=" + path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(
        r.out.toStdString(),
        "warning\tconnection\tRequired parameter missing.\nstart_progress\t0\nend_progress\n");
    EXPECT_EQ(r.err.toStdString(), "missing\tgroup\tGroup missing or blank.\n");
    expectStatus(path, "Failed",
                 "Requirements for group were not met, ie missing/incorrect parameters.");
}

TEST_F(BridgeCommand, paramsOfAGroup) {
    // Header and label parameters have no help text, so their lines end with an empty last field
    // after a tab.
    Result r = runBridge({"params", "--group=school"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(),
              "start_progress\t3\nparams\tschoolheader\theader\tSchool Information\t\n"
              "params\tschoollabel\tlabel\tSelect the number of the school whose records to "
              "extract.\t\nparams\tschool\tschool_list\tSchool Number\tChoose the School or "
              "Building number for your school\nend_progress\n");

    r = runBridge({"params", "--group=connection"});
    EXPECT_EQ(r.exitCode, 0);
    // SkipEmptyParts drops the piece after the final line feed. The 13 lines are the start, eleven
    // params lines and the end, matching the total of 11.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines.first(), "start_progress\t11");
    EXPECT_EQ(lines.at(1), "params\tmainheader\theader\tData Source Name and Login Information\t");
    EXPECT_EQ(lines.at(11),
              "params\tpwdencode\tpassword\tPassword\tPassword  corresponding to accessing "
              "database");
    EXPECT_EQ(lines.last(), "end_progress");
}

TEST_F(BridgeCommand, paramsNeedsAGroupOrAKey) {
    // The missing group and key stop the command before any status file is written.
    const Result r = runBridge({"params", "--path=" + path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.toStdString(),
              "warning\tparams\tRequired parameter missing.\nstart_progress\t0\nend_progress\n");
    EXPECT_EQ(r.err.toStdString(), "missing\tgroup\tGroup missing or blank.\n"
                                   "missing\tparamkey\tParam Key missing or blank.\n");
    expectNoStatus(path);
}

TEST_F(BridgeCommand, schoolListNeedsTheConnection) {
    // The school list needs the connection, so the missing connection fields are listed on
    // standard error after the missing group.
    Result r = runBridge({"params", "--paramkey=school", "--path=" + path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(), "missing\tgroup\tGroup missing or blank.\n"
                                   "missing\tdsn\tDSN Name missing or blank.\n"
                                   "missing\tuser\tUsername missing or blank.\n"
                                   "missing\tpwdencode\tPassword missing or blank.\n"
                                   "missing\tmasterfolder\tData Folder missing or blank.\n");
    EXPECT_EQ(
        r.out.toStdString(),
        "warning\tconnection\tRequired parameter missing.\nstart_progress\t0\nend_progress\n");
    expectStatus(path, "Failed", "Failed retrieving parameters.");

    // With the connection given, the queued missing lines are dropped; the
    // school list itself needs the database.
    QDir(path).removeRecursively();
    // The master folder with an encoded password is enough, as in runOptions(); dsn and user are
    // not reported as missing.
    r = runBridge({"params", "--paramkey=school", "--masterfolder=/srv/quorvex",
                   "--pwdencode=" + kEncodedSecret, "--path=" + path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    // The exact error text assumes no Student.mdb under that folder on the test machine.
    EXPECT_EQ(
        r.out.toStdString(),
        "start_progress\t0\nlog\tInformational\tTIME\t\tDetecting Database Type\n"
        "log\tError        \tTIME\t\tCould not open the MS Access folder /srv/quorvex/: Error "
        "number: ffffffff [HY000] Could not find file '/srv/quorvex//Student/Student.mdb'.  "
        "COM Error Code = 80004005, Code Meaning = Unspecified error  Source = Access, "
        "Description = [HY000] Could not find file '/srv/quorvex//Student/Student.mdb'.\n"
        "warning\tLoading Schools Failed\tLoading Schools failed.  Consult the logs to "
        "discover what the problem "
        "is.\nend_progress\n");
    expectStatus(path, "Failed", "Failed retrieving parameters.");
}

TEST_F(BridgeCommand, testCommand) {
    // Test and run print a "started." console line first; params and version do not.
    const QString started = "log\tInformational\tTIME\t\tVeltrana Data Extractor for Quorvex "
                            "started.\n";
    // A missing connection sends the missing lines to standard error and the failure to standard
    // output as a test line.
    Result r = runBridge({"test", "--group=connection", "--path=" + path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.toStdString(),
              (started + "start_progress\t0\nwarning\tconnection\tRequired parameter missing.\n"
                         "test\tconnection\tfail\tParameter not valid.\nend_progress\n")
                  .toStdString());
    EXPECT_EQ(r.err.toStdString(), "missing\tdsn\tDSN Name missing or blank.\n"
                                   "missing\tuser\tUsername missing or blank.\n"
                                   "missing\tpwdencode\tPassword missing or blank.\n"
                                   "missing\tmasterfolder\tData Folder missing or blank.\n");
    expectStatus(path, "Failed", "Parameter not valid.");

    // The school group passes with the values given, without opening any database.
    r = runBridge({"test", "--group=school", "--dsn=Quorvex", "--user=reader", "--pwd=secret",
                   "--school=12", "--path=" + path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(),
              (started + "start_progress\t0\ninc_progress\tBeginning test...\ntest\tschool\t"
                         "success\tDistrict and School Validated.\nend_progress\n")
                  .toStdString());
    EXPECT_EQ(r.err, "");
    expectStatus(path, "Succeeded", "Succeeded");

    // An undefined group gives an error line on standard error, and its text becomes the status
    // text.
    r = runBridge({"test", "--group=global", "--path=" + path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(),
              "error\tGroup Undefined\tGroup is undefined, there is a problem with the bridge, "
              "please report this problem to Veltrana Support.\n");
    expectStatus(path, "Failed",
                 "Group is undefined, there is a problem with the bridge, please report this "
                 "problem to Veltrana Support.");

    // A data source that cannot be opened fails the connection test.
    r = runBridge({"test", "--group=connection", "--dsn=Quorvex", "--user=reader",
                   "--pwdencode=" + kEncodedSecret, "--path=" + path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains("log\tInformational\tTIME\t\tDetecting Database Type\n"));
    EXPECT_TRUE(r.out.endsWith("test\tconnection\tfail\tConnection Failed.\nend_progress\n"))
        << r.out.toStdString();
    expectStatus(path, "Failed", "Connection Failed.");
}

TEST_F(BridgeCommand, unknownCommand) {
    // An unknown command prints no progress bracket, and its status text differs from the error
    // line's text.
    const Result r = runBridge({"extract", "--path=" + path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.toStdString(),
              "error\tBridge Problem\tThis command has not been defined: extract\n");
    expectStatus(path, "Failed", "Command not defined.");
}

TEST_F(BridgeCommand, runWritesStatusAndALogWithoutPasswords) {
    // The school name carries an apostrophe, a space and a slash into the log file name. The run
    // fails because no database is found.
    const Result r = runBridge(runOptions("O'Neil 3/4") << "run");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.contains("inc_progress\tStarting Execution...\n"));
    EXPECT_TRUE(r.out.contains("inc_progress\tBridge execution failed, consult logs for more "
                               "information.\n"));
    expectStatus(path, "Failed", "Failed on extraction.");

    // The apostrophe survives in the log name; space and slash do not.
    const QStringList logs = QDir(path).entryList({"Quorvex-*-O'Neil_3_4-*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << QDir(path).entryList().join(" ").toStdString();
    const QString log = QString::fromUtf8(readFile(path + "/" + logs.first()));
    EXPECT_TRUE(log.contains("Veltrana Data Extractor for Quorvex File\r\n"));
    EXPECT_TRUE(log.contains("SISConfig::LogHeader: Command: run\r\n"));
    EXPECT_TRUE(log.contains("SISConfig::LogHeader: school=O'Neil 3/4\r\n"));
    // The encoded password appears only masked, and neither its encoded form nor its plain value
    // appears anywhere in the log.
    EXPECT_TRUE(log.contains("SISConfig::LogHeader: pwdencode=********\r\n"));
    EXPECT_TRUE(log.contains("SISConfig::LogHeader: pwd is internal only.\r\n"));
    EXPECT_FALSE(log.contains(kEncodedSecret));
    EXPECT_FALSE(log.contains("secret"));
    EXPECT_TRUE(log.contains("Starting Execution...\r\n"));
}

TEST_F(BridgeCommand, extractLogStyleSilencesTheConsoleOnceTheTaskStarts) {
    // With the default log style, task progress also reaches the console as a level-5 log line.
    const QString taskLine = "log\tProgress     \tTIME\t\tStarting Execution...\n";
    Result r = runBridge(runOptions() << "run");
    EXPECT_TRUE(r.out.contains(taskLine)) << r.out.toStdString();

    r = runBridge(runOptions() << "run"
                               << "--log=extract");
    EXPECT_TRUE(r.out.contains("Veltrana Data Extractor for Quorvex started.\n"))
        << "the set-up still reaches the console";
    EXPECT_FALSE(r.out.contains(taskLine)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("inc_progress\tStarting Execution...\n"));
}

TEST_F(BridgeCommand, logFolderThatCannotBeWrittenFallsBackToDocuments) {
    // A plain file at this path cannot become the log folder, which forces the fallback.
    const QString blocked = folder.path() + "/blocked";
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The process id makes the fallback log name unique in the shared documents folder, and the
    // loop at the end deletes it.
    const QString school = "fallback" + QString::number(QCoreApplication::applicationPid());

    const Result r = runBridge(runOptions(school) << "run"
                                                  << "--logpath=" + blocked);
    EXPECT_EQ(r.exitCode, 1);
    // The error line names the folder that failed and then the documents folder used instead.
    EXPECT_TRUE(
        r.err.startsWith("error\tLog File Error\tCould not write to: " + blocked + "Quorvex-"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(". Will now write to: " + documents + "/Quorvex-"));
    const QStringList logs =
        QDir(documents).entryList({"Quorvex-*-" + school + "-*.log"}, QDir::Files);
    EXPECT_EQ(logs.size(), 1);
    // The log still reaches the import folder.
    EXPECT_EQ(QDir(path).entryList({"Quorvex-*-" + school + "-*.log"}, QDir::Files), logs);
    // Clean-up, so the fallback log does not stay in the documents folder.
    for (const QString& log : logs)
        QFile::remove(documents + "/" + log);
}

// A status file that cannot be written fails the command with an error line
// and leaves no finished.tmp to vouch for a status line that is not there; a
// run that cannot say it works does not start. A FIFO in place of
// BridgeStatus.tmp (which would block the write forever) and a folder in
// place of finished.tmp stand for any file that cannot be replaced.
TEST_F(BridgeCommand, statusFilesThatCannotBeWrittenFailTheCommand) {
    struct Case {
        const char* name;
        QStringList arguments;
        const char* blocked;
        QString error;
    };
    const QString cannotWrite = "error\tBridge Problem\tCould not write the status file: ";
    const QString cannotRemove = "error\tBridge Problem\tCould not remove the status file: ";
    // The first two cases block BridgeStatus.tmp and the third blocks finished.tmp; %1 stands for
    // the import folder.
    const Case cases[] = {
        {"version", {"version"}, "BridgeStatus.tmp", cannotWrite + "%1/BridgeStatus.tmp\n"},
        {"run", QStringList{"run", "--validate=0"} << runOptions(), "BridgeStatus.tmp",
         cannotWrite + "%1/BridgeStatus.tmp\n"},
        {"run, finished.tmp stays", QStringList{"run", "--validate=0"} << runOptions(),
         "finished.tmp", cannotRemove + "%1/finished.tmp\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path));
        // What an earlier command left.
        QFile earlier(
            path + (QString(c.blocked) == "finished.tmp" ? "/BridgeStatus.tmp" : "/finished.tmp"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("finished\r\n");
        earlier.close();
        if (QString(c.blocked) == "BridgeStatus.tmp")
            ASSERT_EQ(mkfifo(QFile::encodeName(path + "/BridgeStatus.tmp").constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(path + "/finished.tmp/kept"));

        // The copy is needed because the case's list is const.
        const Result r = runBridge(QStringList(c.arguments) << "--path=" + path);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.error.arg(path))) << r.err.toStdString();
        // This passes when the stale finished.tmp was removed, or when it is still the folder put
        // in its way.
        EXPECT_FALSE(QFileInfo(path + "/finished.tmp").isFile());
        // The extraction must not have begun.
        EXPECT_FALSE(r.out.contains("Start Extraction")) << r.out.toStdString();
    }
}

TEST_F(BridgeCommand, quotedFolderKeepsItsSeparator) {
    // A quoted folder ending in a separator reaches the program with a quote
    // in its place.
    const Result r = runBridge({"version", "--path=" + path + "\""});
    EXPECT_EQ(r.exitCode, 0);
    expectStatus(path, "Succeeded", "Succeeded");
}

} // namespace
