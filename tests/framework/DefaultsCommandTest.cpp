// DefaultsCommandTest: the defaults command as the host sees it, run through the bridge program.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The result of one bridge run. exitCode stays at -1 when the bridge could not be started or had
// to be killed, because runDefaults hands back a default Reply in those cases.
struct Reply {
    int exitCode = -1;
    QString out;
    QString err;
};

// Console log lines carry the time of day; replies are compared without it.
QString withoutTimes(QString text) {
    // A tab is required on both sides, so only the time column of a log line changes. For example,
    // "log\tWarning      \t09:15:02\tSISConfig::..." becomes "log\tWarning
    // \tTIME\tSISConfig::...".
    static const QRegularExpression time("\\t\\d\\d:\\d\\d:\\d\\d\\t");
    return text.replace(time, "\tTIME\t");
}

// The bridge program: QVX_BRIDGE, else the one beside this test program (the
// build puts every program into the top of the build tree).
QString bridgeProgram() {
    // An empty QVX_BRIDGE counts as unset, so the fallback below is used.
    const QString given = qEnvironmentVariable("QVX_BRIDGE");
    if (!given.isEmpty())
        return given;
    // canonicalPath resolves links, so this is the real folder of the running test program.
    return QFileInfo("/proc/self/exe").canonicalPath() + "/quorvex-bridge";
}

// Runs `quorvex-bridge defaults` with HOME and the XDG folders inside `home`
// (XDG_DATA_HOME only when `dataHome` is not null).
Reply runDefaults(const QString& home, const QString& dataHome, const QStringList& extra = {},
                  const QString& configHome = QString()) {
    // Starts from the test's own environment, so everything except HOME and the XDG variables is
    // passed through unchanged.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    // A null configHome means HOME/.config. preferenceKeyLeftBehind passes a path below a plain
    // file so that the preference store cannot be created.
    env.insert("XDG_CONFIG_HOME", configHome.isNull() ? home + "/.config" : configHome);
    // The machine-wide configuration folders also live inside the temporary home. This lets
    // preferenceKeyLeftBehind check that nothing gets created there.
    env.insert("XDG_CONFIG_DIRS", home + "/xdg");
    // A null dataHome removes the variable, so the bridge must fall back to its own default. An
    // empty but non-null string would still be inserted as an empty value.
    if (dataHome.isNull())
        env.remove("XDG_DATA_HOME");
    else
        env.insert("XDG_DATA_HOME", dataHome);
    QProcess process;
    process.setProcessEnvironment(env);
    // The working directory is the temporary home. Tests can therefore put a file there and show
    // that relative names are not looked up in it.
    process.setWorkingDirectory(home);
    process.start(bridgeProgram(), QStringList{"defaults"} + extra);
    Reply reply;
    // If the bridge does not start within 10 s, the default Reply with exit code -1 is returned.
    // ADD_FAILURE records the failure without ending the test, so later table cases still run.
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << process.program().toStdString() << ": "
                      << process.errorString().toStdString();
        return reply;
    }
    // Closing standard input means a bridge that reads from it sees end of input instead of
    // waiting.
    process.closeWriteChannel();
    // The 120 s limit leaves room for the large-file and deep-nesting cases. On timeout the
    // process is killed and reaped before returning.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the bridge did not finish";
        return reply;
    }
    // A crash is recorded, but the reply is still filled so the output comparisons show what
    // arrived.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the bridge crashed";
    reply.exitCode = process.exitCode();
    // Only standard output has its times replaced. Standard error is expected to be empty and is
    // compared as is.
    reply.out = withoutTimes(QString::fromUtf8(process.readAllStandardOutput()));
    reply.err = QString::fromUtf8(process.readAllStandardError());
    return reply;
}

// Creates the parent folders first, so callers can name files deep in a tree. ASSERT_TRUE only
// returns from this helper, and the calling test continues.
void writeFile(const QString& name, const QByteArray& content) {
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(content);
}

// One setting block as the host receives it.
QString block(const QString& path, const QString& dsn, const QString& user, const QString& pwd,
              const QString& school) {
    // Each configuration gives exactly seven lines: start_setting, five settings in a fixed order
    // (path, dsn, user, pwdencode, school), and end_setting. largeFileGivesWholeBlocks relies on
    // both the count of seven and the school being at offset 5.
    return "start_setting\n"
           "setting\tdefault\tpath\t" +
           path + "\nsetting\tconnection\tdsn\t" + dsn + "\nsetting\tconnection\tuser\t" + user +
           "\nsetting\tconnection\tpwdencode\t" + pwd + "\nsetting\tschool\tschool\t" + school +
           "\nend_setting\n";
}

// This is the block for a configuration that has none of the five attributes.
QString emptyBlock() {
    return block("", "", "", "", "");
}

// Wraps one configuration in depth levels of <a>. With depth 200000 below, the reader must still
// find it and report school "deep".
QByteArray deepNesting(int depth) {
    QByteArray xml = "<HLSchoolConfFile>";
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    xml += "<HLSchoolConf SchoolNumber=\"deep\"/>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    return xml + "</HLSchoolConfFile>";
}

struct FileCase {
    const char* name;
    // A null QByteArray means no file is written. An empty but non-null one ("") writes an empty
    // file, which fails differently.
    QByteArray content; // null: no file at all
    // The placeholder is replaced by the absolute file name before comparing.
    QString out;        // "FILE" stands for the file's name
    int exitCode;
};

// Announces zero configurations with nothing inside. Every unreadable file expects this reply with
// exit code 1.
const QString emptyBracket = "start_progress\t0\nend_progress\n";

TEST(DefaultsCommand, replyForEachKindOfFile) {
    // Only a missing file adds a log line. Every unparsable or wrongly rooted file gives the bare
    // empty bracket and exit code 1, while a proper root without configurations gives the same
    // bracket with exit code 0. Configurations are counted at any depth in document order, outer
    // before inner. Unknown attributes and child elements are ignored, and prefixed names are
    // matched by local name. In the expansion case there are nine levels, each ten copies of the
    // one below, so &i; would stand for 40 × 10^8 characters; that reply is the failure bracket.
    const FileCase cases[] = {
        {"noFile", QByteArray(),
         "start_progress\t0\n"
         "log\tWarning      \tTIME\tSISConfig::commandDefaults\tCould not open: FILE\n"
         "end_progress\n",
         1},
        {"emptyFile", "", emptyBracket, 1},
        {"onlyAComment", "<!-- HLSchoolConfFile -->", emptyBracket, 1},
        {"notXml", "SISDSN=school\tSchoolNumber=1\n", emptyBracket, 1},
        {"unclosedRoot", "<HLSchoolConfFile><HLSchoolConf SISDSN=\"d\"/>", emptyBracket, 1},
        {"contentAfterRoot", "<HLSchoolConfFile/><HLSchoolConf/>", emptyBracket, 1},
        {"wrongRoot", "<HLSchoolConfigs><HLSchoolConf SISDSN=\"d\"/></HLSchoolConfigs>",
         emptyBracket, 1},
        {"configurationAsRoot", "<HLSchoolConf SISDSN=\"d\"/>", emptyBracket, 1},
        {"noConfiguration",
         "<?xml version=\"1.0\"?>\n<HLSchoolConfFile><Other/></HLSchoolConfFile>", emptyBracket, 0},
        {"oneConfiguration",
         "<HLSchoolConfFile><HLSchoolConf SISImportFolder=\"/srv/import\" SISDSN=\"QuorvexDSN\" "
         "SISUserName=\"reader\" SISPassword=\"Zm9v\" SchoolNumber=\"12\" Extra=\"x\">"
         "<Child SISDSN=\"ignored\"/></HLSchoolConf></HLSchoolConfFile>",
         "start_progress\t1\n" + block("/srv/import", "QuorvexDSN", "reader", "Zm9v", "12") +
             "end_progress\n",
         0},
        {"twoConfigurationsInDocumentOrder",
         "<HLSchoolConfFile><Group><HLSchoolConf SchoolNumber=\"2\"/></Group>"
         "<HLSchoolConf SchoolNumber=\"1\"/></HLSchoolConfFile>",
         "start_progress\t2\n" + block("", "", "", "", "2") + block("", "", "", "", "1") +
             "end_progress\n",
         0},
        {"nestedConfigurationsOuterFirst",
         "<HLSchoolConfFile><HLSchoolConf SISDSN=\"outer\"><HLSchoolConf SISDSN=\"inner\"/>"
         "</HLSchoolConf></HLSchoolConfFile>",
         "start_progress\t2\n" + block("", "outer", "", "", "") + block("", "inner", "", "", "") +
             "end_progress\n",
         0},
        {"noAttributes", "<HLSchoolConfFile><HLSchoolConf/></HLSchoolConfFile>",
         "start_progress\t1\n" + emptyBlock() + "end_progress\n", 0},
        {"someAttributesMissing",
         "<HLSchoolConfFile><HLSchoolConf SISUserName=\"u\" "
         "SchoolNumber=\"7\"/></HLSchoolConfFile>",
         "start_progress\t1\n" + block("", "", "u", "", "7") + "end_progress\n", 0},
        {"namesWithNamespacePrefixes",
         "<h:HLSchoolConfFile xmlns:h=\"urn:hollimar\"><h:HLSchoolConf h:SISDSN=\"d\" "
         "SchoolNumber=\"3\"/></h:HLSchoolConfFile>",
         "start_progress\t1\n" + block("", "d", "", "", "3") + "end_progress\n", 0},
        {"undeclaredPrefix", "<h:HLSchoolConfFile/>", emptyBracket, 1},
        {"tabsAndLineBreaksBecomeSpaces",
         "<HLSchoolConfFile><HLSchoolConf SISDSN=\"a&#9;b\" SISUserName=\"c&#10;d&#13;e\" "
         "SISPassword=\"f\tg\nh\" SchoolNumber=\"i&#x85;j&#x2028;k\"/></HLSchoolConfFile>",
         "start_progress\t1\n" + block("", "a b", "c d e", "f g h", "i j k") + "end_progress\n", 0},
        {"textOutsideAsciiKept",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><HLSchoolConfFile>"
         "<HLSchoolConf SISImportFolder=\"/srv/\xc3\xa9\xc3\xa8&amp;&lt;\"/></HLSchoolConfFile>",
         "start_progress\t1\n" +
             block(QString::fromUtf8("/srv/\xc3\xa9\xc3\xa8&<"), "", "", "", "") + "end_progress\n",
         0},
        {"windows1252Declared",
         "<?xml version=\"1.0\" encoding=\"Windows-1252\"?><HLSchoolConfFile>"
         "<HLSchoolConf SISImportFolder=\"C:\\Caf\xe9 \x80\"/></HLSchoolConfFile>",
         "start_progress\t1\n" +
             block(QString::fromUtf8("C:\\Caf\xc3\xa9 \xe2\x82\xac"), "", "", "", "") +
             "end_progress\n",
         0},
        {"undeclaredEightBitText",
         "<HLSchoolConfFile><HLSchoolConf SISDSN=\"Caf\xe9\"/></HLSchoolConfFile>", emptyBracket,
         1},
        {"internalEntityExpanded",
         "<!DOCTYPE HLSchoolConfFile [<!ENTITY s \"Central\">]>"
         "<HLSchoolConfFile><HLSchoolConf SISDSN=\"&s;\"/></HLSchoolConfFile>",
         "start_progress\t1\n" + block("", "Central", "", "", "") + "end_progress\n", 0},
        {"externalEntityNotFetched",
         "<!DOCTYPE HLSchoolConfFile [<!ENTITY s SYSTEM \"file:///etc/passwd\">]>"
         "<HLSchoolConfFile><HLSchoolConf SISDSN=\"&s;\"/></HLSchoolConfFile>",
         emptyBracket, 1},
        {"entityExpansionBomb",
         "<!DOCTYPE HLSchoolConfFile [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
         "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
         "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
         "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
         "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
         "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\"><!ENTITY i "
         "\"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>"
         "<HLSchoolConfFile><HLSchoolConf SISDSN=\"&i;\"/></HLSchoolConfFile>",
         emptyBracket, 1},
        {"deepNesting", deepNesting(200000),
         "start_progress\t1\n" + block("", "", "", "", "deep") + "end_progress\n", 0},
    };

    // One temporary folder holds every case's file, each named after its case.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = tmp.filePath(QString(c.name) + ".xml");
        // noFile writes nothing, so the bridge reports "Could not open" for that name.
        if (!c.content.isNull())
            writeFile(file, c.content);
        // The data folder is never created. The expected replies carry no appPath line, because a
        // given path bypasses the search.
        const Reply reply = runDefaults(tmp.path(), tmp.path() + "/data", {"--path=" + file});
        // std::string comparison makes gtest print both replies in full on a mismatch.
        EXPECT_EQ(reply.out.toStdString(), QString(c.out).replace("FILE", file).toStdString());
        EXPECT_EQ(reply.exitCode, c.exitCode);
        // Standard error stays empty in every case, failures included.
        EXPECT_EQ(reply.err.toStdString(), "");
    }
}

// Many configurations: every block whole, and as many as announced.
TEST(DefaultsCommand, largeFileGivesWholeBlocks) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // 20000 configurations, each with a 100-character DSN, make a file of roughly 3 MB.
    const int count = 20000;
    QByteArray xml = "<HLSchoolConfFile>";
    for (int i = 0; i < count; ++i)
        xml += "<HLSchoolConf SchoolNumber=\"" + QByteArray::number(i) + "\" SISDSN=\"" +
               QByteArray(100, 'x') + "\"/>";
    xml += "</HLSchoolConfFile>";
    const QString file = tmp.filePath("HLConfig.xml");
    writeFile(file, xml);

    const Reply reply = runDefaults(tmp.path(), tmp.path() + "/data", {"--path=" + file});
    EXPECT_EQ(reply.exitCode, 0);
    const QStringList lines = reply.out.split('\n');
    // 2 + 20000 × 7 + 1 = 140003 parts: the start and end lines, seven lines per block, and the
    // empty piece after the final newline.
    ASSERT_EQ(lines.size(), 2 + count * 7 + 1); // the last split part is empty
    EXPECT_EQ(lines.first(), "start_progress\t" + QString::number(count));
    EXPECT_EQ(lines.at(lines.size() - 2), "end_progress");
    // Steps of 4999 check blocks 0, 4999, 9998, 14997 and 19996, which spans the first block to
    // one near the end.
    for (int i = 0; i < count; i += 4999) {
        SCOPED_TRACE(i);
        const qsizetype first = 1 + qsizetype(i) * 7;
        EXPECT_EQ(lines.at(first), "start_setting");
        EXPECT_EQ(lines.at(first + 5), "setting\tschool\tschool\t" + QString::number(i));
        // Checking the school number at each sampled position proves the blocks are whole and in
        // document order.
        EXPECT_EQ(lines.at(first + 6), "end_setting");
    }
}

// The folder tree below the per-user data folder, and which file the search
// takes. Each candidate file names itself in its school number.
struct SearchCase {
    const char* name;
    // The link target Y is stored as written, so a relative target resolves from the link's own
    // folder.
    QStringList files; // relative to the data folder; a file "X -> Y" is a link to Y
    // The expected school is the file's own relative path, because configNamed writes that path
    // into the file.
    QString school;    // the school number read; empty: the search failed
    // An empty school with an empty notOpened means failure without any "Could not open" line.
    QString notOpened; // on failure: the name reported as not opened ("" = none)
};

// Puts the given text into SchoolNumber, so the reply's school setting shows which file was read.
QByteArray configNamed(const QString& school) {
    return "<HLSchoolConfFile><HLSchoolConf SchoolNumber=\"" + school.toUtf8() +
           "\"/></HLSchoolConfFile>";
}

TEST(DefaultsCommand, searchOrder) {
    // The search tries the bridge's own folder first, then the HLQuorvex folder, then each entry
    // of the top folder in case-insensitive name order. The file name matches in any case. A link
    // or a folder bearing the file's name is passed over. When nothing is found, the warning names
    // the candidate of the entry tried last. Without the top folder there is no warning at all.
    const SearchCase cases[] = {
        {"ownFolderFirst",
         {"Hollimar/Quorvex/HLConfig.xml", "Hollimar/HLQuorvex/HLConfig.xml"},
         "Hollimar/Quorvex/HLConfig.xml",
         ""},
        {"importerFolder",
         {"Hollimar/HLQuorvex/HLConfig.xml", "Hollimar/B/Hollimar/HLQuorvex/HLConfig.xml"},
         "Hollimar/HLQuorvex/HLConfig.xml",
         ""},
        {"entriesInNameOrderIgnoringCase",
         {"Hollimar/b/Hollimar/HLQuorvex/HLConfig.xml",
          "Hollimar/A/Hollimar/HLQuorvex/HLConfig.xml",
          "Hollimar/C/Hollimar/HLQuorvex/HLConfig.xml"},
         "Hollimar/A/Hollimar/HLQuorvex/HLConfig.xml",
         ""},
        {"nameInAnyCase", {"Hollimar/Quorvex/hlconfig.XML"}, "Hollimar/Quorvex/hlconfig.XML", ""},
        {"linkSkipped",
         {"Hollimar/Quorvex/HLConfig.xml -> ../Other.xml", "Hollimar/Other.xml",
          "Hollimar/HLQuorvex/HLConfig.xml"},
         "Hollimar/HLQuorvex/HLConfig.xml",
         ""},
        {"folderOfThatNameSkipped",
         {"Hollimar/Quorvex/HLConfig.xml/keep", "Hollimar/X/Hollimar/HLQuorvex/HLConfig.xml"},
         "Hollimar/X/Hollimar/HLQuorvex/HLConfig.xml",
         ""},
        {"nothingFoundNamesTheFolderEnteredLast",
         {"Hollimar/A/keep", "Hollimar/B/Hollimar/HLQuorvex/keep"},
         "",
         "Hollimar/B/Hollimar/HLQuorvex/HLConfig.xml"},
        {"aFailedMoveInsideAnEntryStaysInTheEntry",
         {"Hollimar/A/Hollimar/HLQuorvex/keep", "Hollimar/B/keep"},
         "",
         "Hollimar/B/HLConfig.xml"},
        {"noHollimarFolder", {"Other/HLConfig.xml"}, "", ""},
    };

    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary folder per case keeps each case's tree separate.
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        // This folder is passed as XDG_DATA_HOME, and the case files are laid out below it.
        const QString data = tmp.path() + "/share";
        for (const QString& entry : c.files) {
            const QStringList link = entry.split(" -> ");
            const QString name = data + "/" + link.first();
            if (link.size() == 2) {
                QDir().mkpath(QFileInfo(name).path());
                // QFile::link creates a symbolic link holding the target text unchanged.
                ASSERT_TRUE(QFile::link(link.last(), name));
            } else if (name.endsWith("/keep")) {
                // Entries ending in "keep" only create folders, giving trees with empty or
                // incomplete branches.
                QDir().mkpath(name);
            } else {
                // Each file's content names its own relative path.
                writeFile(name, configNamed(link.first()));
            }
        }

        // No --path is given, so the search runs.
        const Reply reply = runDefaults(tmp.path(), data);
        // Every search run first logs the bridge's own data folder as a warning, whatever it
        // finds.
        const QString appPath =
            "log\tWarning      \tTIME\tSISConfig::AppDataPath\tappPath: " + data +
            "/Hollimar/Quorvex\n";
        // Three outcomes are possible: a file read (exit code 0), a candidate that could not be
        // opened (exit code 1 with its name), or no candidate at all (exit code 1 with the bare
        // bracket).
        if (!c.school.isEmpty()) {
            EXPECT_EQ(reply.out.toStdString(), (appPath + "start_progress\t1\n" +
                                                block("", "", "", "", c.school) + "end_progress\n")
                                                   .toStdString());
            EXPECT_EQ(reply.exitCode, 0);
        } else if (!c.notOpened.isEmpty()) {
            EXPECT_EQ(reply.out.toStdString(),
                      (appPath +
                       "start_progress\t0\n"
                       "log\tWarning      \tTIME\tSISConfig::commandDefaults\tCould "
                       "not open: " +
                       data + "/" + c.notOpened + "\nend_progress\n")
                          .toStdString());
            EXPECT_EQ(reply.exitCode, 1);
        } else {
            EXPECT_EQ(reply.out.toStdString(), (appPath + emptyBracket).toStdString());
            EXPECT_EQ(reply.exitCode, 1);
        }
    }
}

// Without XDG_DATA_HOME the data folder is ~/.local/share; a relative
// XDG_DATA_HOME is ignored as the XDG rules ask, never taken from the
// working directory.
TEST(DefaultsCommand, dataFolderFromHome) {
    // A null value removes XDG_DATA_HOME. The relative "share" must be ignored, so both runs have
    // to land in ~/.local/share.
    for (const QString& dataHome : {QString(), QString("share")}) {
        SCOPED_TRACE(dataHome.toStdString());
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        // The file under ~/.local/share is the one that must be read.
        writeFile(tmp.filePath(".local/share/Hollimar/Quorvex/HLConfig.xml"), configNamed("home"));
        // "share" is also relative to the working directory, which runDefaults sets to home.
        // Reading school "relative" would mean the relative value had been used.
        writeFile(tmp.filePath("share/Hollimar/Quorvex/HLConfig.xml"), configNamed("relative"));
        const Reply reply = runDefaults(tmp.path(), dataHome);
        EXPECT_TRUE(reply.out.contains("setting\tschool\tschool\thome\n"))
            << reply.out.toStdString();
        EXPECT_EQ(reply.exitCode, 0);
    }
}

// An explicit path is the file itself: no search, even when it names nothing.
TEST(DefaultsCommand, givenPathIsNotSearched) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString data = tmp.path() + "/share";
    writeFile(data + "/Hollimar/Quorvex/HLConfig.xml", configNamed("found"));
    writeFile(tmp.filePath("given.xml"), configNamed("given"));

    // The given file is read, although the search would have found school "found".
    Reply reply = runDefaults(tmp.path(), data, {"--path=" + tmp.filePath("given.xml")});
    EXPECT_EQ(
        reply.out.toStdString(),
        ("start_progress\t1\n" + block("", "", "", "", "given") + "end_progress\n").toStdString());

    // A relative name is not looked up in the working directory.
    writeFile(tmp.filePath("HLConfig.xml"), configNamed("cwd"));
    // HLConfig.xml exists in the working directory, yet the run fails. The warning echoes the name
    // exactly as given.
    reply = runDefaults(tmp.path(), data, {"--path=HLConfig.xml"});
    EXPECT_EQ(reply.out.toStdString(),
              "start_progress\t0\n"
              "log\tWarning      \tTIME\tSISConfig::commandDefaults\tCould not open: "
              "HLConfig.xml\nend_progress\n");
    EXPECT_EQ(reply.exitCode, 1);
}

// Each configuration loads the engine's preference set, which leaves the
// per-user key (the per-user preference file) behind; a store that cannot be
// created costs a warning, not the reply.
TEST(DefaultsCommand, preferenceKeyLeftBehind) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The per-user preference file that loading the engine preferences leaves under
    // XDG_CONFIG_HOME.
    const QString ini = tmp.filePath(".config/Veltrana Software/Hollimar Vantrel.ini");
    const QString none = tmp.filePath("none.xml");
    // A proper root with no configurations succeeds without loading anything, so the file must not
    // appear.
    writeFile(none, "<HLSchoolConfFile/>");
    const QString one = tmp.filePath("one.xml");
    writeFile(one, configNamed("1"));
    const QString reply = "start_progress\t1\n" + block("", "", "", "", "1") + "end_progress\n";

    Reply r = runDefaults(tmp.path(), QString(), {"--path=" + none});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(ini)) << "no configuration, no load";

    r = runDefaults(tmp.path(), QString(), {"--path=" + one});
    EXPECT_EQ(r.out.toStdString(), reply.toStdString());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QFileInfo(ini).isFile());
    // This is the XDG_CONFIG_DIRS folder that runDefaults points into the temporary home.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("xdg/Veltrana Software")))
        << "reading never creates the machine-wide level";

    // A plain file named "plain" makes plain/config impossible to create as a folder.
    writeFile(tmp.filePath("plain"), "x");
    // The configuration home lies below that file, so the store fails, yet the exit code stays 0.
    r = runDefaults(tmp.path(), QString(), {"--path=" + one}, tmp.filePath("plain/config"));
    EXPECT_EQ(r.exitCode, 0);
    // The reason is the store's own text.
    QString out = r.out;
    // Only the reason's wording is replaced, because it comes from the store. The warning must
    // still sit inside the block, just before end_setting.
    out.replace(QRegularExpression("(engine preferences: )[^\\n]+"), "\\1REASON");
    QString expected = reply;
    expected.replace("end_setting\n",
                     "log\tWarning      \tTIME\tBridgeBase::loadEnginePrefs\tCould "
                     "not load the engine preferences: REASON\nend_setting\n");
    EXPECT_EQ(out.toStdString(), expected.toStdString());
}

} // namespace
