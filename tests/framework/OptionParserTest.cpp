// OptionParserTest: command lines -> stored values and warning texts.
#include "OptionParser.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A plain function pointer cannot capture state, so collectWarnings fills this global instead.
QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Other message types are dropped, so only warnings are compared.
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

// storage owns the bytes and is not resized after argv is built, so every char* stays valid while
// the parser uses them. Element 0 is the program path.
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
    // "untouched" separates options never given from options set to the default "", such as
    // "--log" at the end of the line.
    QString path = "untouched", log = "untouched", school = "untouched", group = "untouched";
    parser.registerArgument("command", &result.command);
    parser.registerSwitch("all", &all);
    parser.registerSwitch("help", &help);
    parser.registerOption("path", &path, "");
    parser.registerOption("log", &log, "");
    parser.registerOption("school", &school, "");
    parser.registerOption("group", &group, "");

    warnings.clear();
    // The handler is installed only for parseArguments, and the previous one is restored right
    // after.
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    result.ok = parser.parseArguments();
    qInstallMessageHandler(previous);

    result.endOfOptions = parser.endOfOptionsRequested();
    result.warnings = warnings;
    // Only options whose value left the sentinel are reported. This is why each expected map lists
    // just the options given.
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
    // kNull stands for a command that was never set, which differs from an empty one.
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

// A value starting with a dash must be attached with "=". As a separate word it is read as an
// unknown option. A switch given a value hands that value to the command slot, so "run" becomes an
// extra argument. A bare "--" is refused, yet still marks end of options.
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
    // The expected command, options, switches and warnings are checked whether parsing succeeded
    // or not.
    EXPECT_EQ(parsed.ok, c.ok);
    if (c.command == kNull)
        EXPECT_TRUE(parsed.command.isNull()) << parsed.command.toStdString();
    else
        EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.options, c.options);
    EXPECT_EQ(parsed.switches, c.switches);
    EXPECT_EQ(parsed.warnings, c.warnings);
    // Only a first argument of "--" requests end of options. value(0) gives an empty string for an
    // empty list.
    EXPECT_EQ(parsed.endOfOptions, c.arguments.value(0) == "--");
    // A value given as "--name=" is empty, never null.
    for (auto it = parsed.options.cbegin(); it != parsed.options.cend(); ++it)
        EXPECT_FALSE(it.value().isNull()) << it.key().toStdString();
}

// Test instances are named after their case. The names use only letters, as gtest requires.
INSTANTIATE_TEST_SUITE_P(OptionParser, OptionParserCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The argument vector after maskValues for the password options: every value
// they were given is starred out in place, wherever and however often it
// came; other arguments keep their bytes, the parsed values stay plain.
TEST(OptionParser, maskValuesStarsOutPasswordsInTheArgumentVector) {
    // The masked value gets one star per character. For example, "s3cr;t" becomes six stars and
    // "a=b" three. An empty value, or "--pwd" followed by another option, has nothing to mask.
    // "--user=pwd" keeps its bytes, and --pwdencode is stored apart, so pwd stays "untouched".
    const struct {
        const char* name;
        QStringList arguments;
        QStringList masked;
        QString pwd; // the parsed value
    } cases[] = {
        {"attached", {"test", "--pwd=s3cr;t"}, {"test", "--pwd=******"}, "s3cr;t"},
        {"separate", {"--pwd", "s3cret", "test"}, {"--pwd", "******", "test"}, "s3cret"},
        {"encoded form", {"run", "--pwdencode=KvK7"}, {"run", "--pwdencode=****"}, "untouched"},
        {"value holding an equals sign", {"run", "--pwd=a=b"}, {"run", "--pwd=***"}, "a=b"},
        {"given twice",
         {"--pwd=one", "run", "--pwd", "two"},
         {"--pwd=***", "run", "--pwd", "***"},
         "two"},
        {"empty value", {"run", "--pwd=", "--user=pwd"}, {"run", "--pwd=", "--user=pwd"}, ""},
        {"without value", {"--pwd", "--user", "bob", "run"}, {"--pwd", "--user", "bob", "run"}, ""},
        {"other options untouched",
         {"run", "--user=s3cret", "--path", "/srv"},
         {"run", "--user=s3cret", "--path", "/srv"},
         "untouched"},
        {"failed parse still masks",
         {"--pwd=s3cret", "a", "b"},
         {"--pwd=******", "a", "b"},
         "s3cret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // argv[0] is a bare program name here, and it is skipped when reading the vector back.
        std::vector<QByteArray> storage{"quorvex-bridge"};
        for (const QString& argument : c.arguments)
            storage.push_back(argument.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& bytes : storage)
            argv.push_back(bytes.data());
        OptionParser parser(int(argv.size()), argv.data());
        QString command, pwd = "untouched", pwdencode, user, path;
        parser.registerArgument("command", &command);
        parser.registerOption("pwd", &pwd, "");
        parser.registerOption("pwdencode", &pwdencode, "");
        parser.registerOption("user", &user, "");
        parser.registerOption("path", &path, "");
        QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        // The result is ignored. The last case fails to parse with two positional arguments, yet
        // its password is still masked.
        parser.parseArguments();
        qInstallMessageHandler(previous);
        // Masking runs after parsing, so the parsed pwd keeps the plain value.
        parser.maskValues({"pwd", "pwdencode"});
        QStringList after;
        for (std::size_t i = 1; i < argv.size(); ++i)
            after << QString::fromUtf8(argv[i]);
        EXPECT_EQ(after, c.masked);
        EXPECT_EQ(pwd, c.pwd);
    }
}

TEST(OptionParser, appNameIsTheFileName) {
    // A writable array, because argv holds char* rather than const char*.
    char program[] = "/usr/lib/hollimar/quorvex-bridge";
    char* argv[] = {program};
    EXPECT_EQ(OptionParser(1, argv).appName(), "quorvex-bridge");
    // With no arguments at all, the name is empty.
    EXPECT_EQ(OptionParser(0, nullptr).appName(), "");
}

} // namespace
