// OptionParserTest: command lines -> stored values and warning texts.
#include "OptionParser.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg)
        warnings << text;
}

// The framework's declarations in miniature: the command, two switches and
// four options with the default "".
struct Parsed {
    bool ok = false;
    bool endOfOptions = false;
    QString command;
    QMap<QString, QString> options;
    QStringList switches;
    QStringList warnings;
};

Parsed parse(const QStringList& arguments) {
    std::vector<QByteArray> storage;
    storage.push_back("/opt/bridge/quorvex-bridge");
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& bytes : storage)
        argv.push_back(bytes.data());

    OptionParser parser(int(argv.size()), argv.data());
    Parsed result;
    bool all = false;
    bool help = false;
    QString path = "untouched", log = "untouched", school = "untouched", group = "untouched";
    parser.registerArgument("command", &result.command);
    parser.registerSwitch("all", &all);
    parser.registerSwitch("help", &help);
    parser.registerOption("path", &path, "");
    parser.registerOption("log", &log, "");
    parser.registerOption("school", &school, "");
    parser.registerOption("group", &group, "");

    warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    result.ok = parser.parseArguments();
    qInstallMessageHandler(previous);

    result.endOfOptions = parser.endOfOptionsRequested();
    result.warnings = warnings;
    for (const auto& [name, value] :
         {std::pair{"path", path}, {"log", log}, {"school", school}, {"group", group}}) {
        if (value != "untouched")
            result.options.insert(name, value);
    }
    if (all)
        result.switches << "all";
    if (help)
        result.switches << "help";
    return result;
}

struct Case {
    const char* name;
    QStringList arguments;
    bool ok;
    QString command; // "<null>" for a null command
    QMap<QString, QString> options;
    QStringList switches;
    QStringList warnings;
};

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const QString kNull = "<null>";

const Case kCases[] = {
    {"valuesWithEquals",
     {"run", "--path=/srv/import", "--school=12"},
     true,
     "run",
     {{"path", "/srv/import"}, {"school", "12"}},
     {},
     {}},
    {"emptyValueWithEquals", {"--path=", "run"}, true, "run", {{"path", ""}}, {}, {}},
    {"valueWithAnotherEquals", {"--path=a=b", "test"}, true, "test", {{"path", "a=b"}}, {}, {}},
    {"optionAloneAtTheEnd", {"run", "--log"}, true, "run", {{"log", ""}}, {}, {}},
    {"optionAloneBeforeAnother",
     {"--log", "--path=/x", "run"},
     true,
     "run",
     {{"log", ""}, {"path", "/x"}},
     {},
     {}},
    {"optionAloneBeforeASwitch",
     {"--log", "--all", "run"},
     true,
     "run",
     {{"log", ""}},
     {"all"},
     {}},
    {"separateValue", {"--log", "consoleoff", "run"}, true, "run", {{"log", "consoleoff"}}, {}, {}},
    {"commandAmongOptions",
     {"--group=school", "test", "--school", "7"},
     true,
     "test",
     {{"group", "school"}, {"school", "7"}},
     {},
     {}},
    {"laterOptionWins",
     {"run", "--path=/a", "--path", "/b"},
     true,
     "run",
     {{"path", "/b"}},
     {},
     {}},
    {"dashValueNeedsEquals", {"run", "--path=-odd"}, true, "run", {{"path", "-odd"}}, {}, {}},
    {"singleDashIsPlain", {"-"}, true, "-", {}, {}, {}},
    {"switchWithValueTakesTheCommand",
     {"--all=yes", "run"},
     false,
     "yes",
     {},
     {"all"},
     {"Too many arguments --run"}},
    {"twoCommands", {"run", "version"}, false, "run", {}, {}, {"Too many arguments --version"}},
    {"unknownShortOption", {"-x", "run"}, false, kNull, {}, {}, {"Unknown option -x"}},
    {"valueStartingWithDash", {"run", "--path", "-v"}, false, "run", {}, {}, {"Unknown option -v"}},
    {"unknownLongOption", {"run", "--nosuch=1"}, false, "run", {}, {}, {"Unknown option --nosuch"}},
    {"optionNamesAreCaseSensitive",
     {"run", "--Path=/x"},
     false,
     "run",
     {},
     {},
     {"Unknown option --Path"}},
    {"noArguments", {}, false, kNull, {}, {}, {"Lacking required argument"}},
    {"optionsOnly",
     {"--path=/x"},
     false,
     kNull,
     {{"path", "/x"}},
     {},
     {"Lacking required argument"}},
    {"bareDoubleDash", {"--", "run"}, false, kNull, {}, {}, {"'--' feature not supported, yet"}},
};

class OptionParserCases : public testing::TestWithParam<Case> {};

TEST_P(OptionParserCases, parses) {
    const Case& c = GetParam();
    const Parsed parsed = parse(c.arguments);
    EXPECT_EQ(parsed.ok, c.ok);
    if (c.command == kNull)
        EXPECT_TRUE(parsed.command.isNull()) << parsed.command.toStdString();
    else
        EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.options, c.options);
    EXPECT_EQ(parsed.switches, c.switches);
    EXPECT_EQ(parsed.warnings, c.warnings);
    EXPECT_EQ(parsed.endOfOptions, c.arguments.value(0) == "--");
    // A value given as "--name=" is empty, never null.
    for (auto it = parsed.options.cbegin(); it != parsed.options.cend(); ++it)
        EXPECT_FALSE(it.value().isNull()) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(OptionParser, OptionParserCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(OptionParser, appNameIsTheFileName) {
    char program[] = "/usr/lib/hollimar/quorvex-bridge";
    char* argv[] = {program};
    EXPECT_EQ(OptionParser(1, argv).appName(), "quorvex-bridge");
    EXPECT_EQ(OptionParser(0, nullptr).appName(), "");
}

} // namespace
