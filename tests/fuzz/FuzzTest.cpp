// FuzzTest: mutated command lines, tag files, HLConfig.xml files and host-line
// texts. Each target checks what must hold for every input, not only that
// nothing crashes (the sanitizer build catches memory faults on the way).
#include "BridgeStateFile.h"
#include "HLConfigReader.h"
#include "HostLine.h"
#include "Mutator.h"
#include "OptionParser.h"
#include "XException.h"
#include "XTagFile.h"

#include <QDomNamedNodeMap>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Separates the arguments of a command line in a fuzz input.
const char argumentSeparator = '\x1f';

// Splits on argumentSeparator, keeping empty pieces: n separators always give n+1 arguments, so
// "a\x1f\x1fb" gives "a", "" and "b", and an empty input gives one empty argument.
std::vector<std::string> splitArguments(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    for (char c : line) {
        if (c == argumentSeparator) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Pushes the piece after the last separator, which may be empty, so a trailing separator
    // yields a final empty argument.
    arguments.push_back(current);
    return arguments;
}

// A failing ASSERT here returns only from this helper; the test is marked failed but the caller's
// round goes on.
void writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Counts C0 controls, DEL with the C1 range, and the line and paragraph separators; it walks
// UTF-16 units, and surrogate halves fall in none of these ranges.
bool hasControlCharacter(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

// Global because a Qt message handler is a plain function pointer that cannot capture; it is
// cleared before each parse.
QStringList warnings;

// The message type is ignored, so any message raised during parsing counts, not only warnings.
void collectWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
    warnings << text;
}

} // namespace

// The framework's declarations over random command lines: the parser always
// returns, an accepted line has its command, and every warning it raises
// becomes exactly one three-field host line.
TEST(Fuzz, optionParser) {
    const char s = argumentSeparator;
    // The seeds join arguments with the separator, and the tokens include it, so mutation can
    // split or merge arguments as well as alter their text; one seed puts a tab and CRLF inside an
    // option name.
    Mutator mutator(
        {std::string("run") + s + "--path=/srv/import" + s + "--school=12" + s + "--log",
         std::string("--all") + s + "params" + s + "--group" + s + "connection",
         std::string("version") + s + "--validate=3" + s + "--help",
         std::string("--fo\to\r\nbar") + s + "test" + s + "-x", std::string("--") + s + "run"},
        {"--", "-", "=", "--path", "--all", "--log=", "run", std::string(1, s), "\t", "\r\n"},
        Mutator::seed(20261213));
    const int rounds = Mutator::iterations(3000);
    for (int round = 0; round < rounds; ++round) {
        const std::string input = mutator.next();
        std::vector<std::string> arguments = splitArguments(input);
        // The program path goes first, as in a real argv, so the mutated pieces are the arguments
        // proper.
        arguments.insert(arguments.begin(), "/opt/bridge/quorvex-bridge");
        std::vector<char*> argv;
        // argv points into the strings' own buffers, so arguments must not be resized or changed
        // while the parser uses it.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());

        OptionParser parser(static_cast<int>(argv.size()), argv.data());
        QString command;
        bool all = false, help = false;
        QString path, log, school, group;
        // Every target is registered before parseArguments, which fills them in.
        parser.registerArgument("command", &command);
        parser.registerSwitch("all", &all);
        parser.registerSwitch("help", &help);
        parser.registerOption("path", &path, "");
        parser.registerOption("log", &log, "");
        parser.registerOption("school", &school, "");
        parser.registerOption("group", &group, "");

        warnings.clear();
        // The handler is installed only around the parse, and the previous one is restored at once
        // so that test output is not collected.
        QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        const bool ok = parser.parseArguments();
        qInstallMessageHandler(previous);

        SCOPED_TRACE("round " + std::to_string(round));
        // An accepted line must name its command, raise no message and not end with an
        // end-of-options request; a rejected line must explain itself with at least one message.
        if (ok) {
            EXPECT_FALSE(command.isNull());
            EXPECT_TRUE(warnings.isEmpty());
            EXPECT_FALSE(parser.endOfOptionsRequested());
        } else {
            EXPECT_FALSE(warnings.isEmpty());
        }
        for (const QString& warning : std::as_const(warnings)) {
            // A warning formatted as a host line must split into exactly three fields, so any tab
            // in the warning text must have become a space.
            const QString line = HostLine::format({"warning", "options", warning});
            EXPECT_EQ(line.split('\t').size(), 3) << line.toStdString();
            EXPECT_FALSE(hasControlCharacter(line.split('\t').last()));
        }
    }
}

// Random fields: the line has exactly its fields, each the same length as
// given, control characters turned into spaces and everything else kept.
TEST(Fuzz, hostLine) {
    // Seeds and tokens carry tabs, CR, LF, vertical tab, an escape sequence and the UTF-8 forms of
    // NEL and the separators, with an empty seed for empty fields.
    Mutator mutator({"Quorvex High School", "Student\tAttendance\r\n", "O'Neil 3/4 \xe2\x80\xa8",
                     "\xc3\xa9l\xc3\xa8ve", ""},
                    {"\t", "\r", "\n", "\r\n", "\x0b", "\x1b[31m", "\xc2\x85", "\xe2\x80\xa9"},
                    Mutator::seed(4242));
    const int rounds = Mutator::iterations(3000);
    for (int round = 0; round < rounds; ++round) {
        QStringList fields;
        // Between one and five fields per line.
        const int count = 1 + static_cast<int>(mutator.pick(5));
        for (int i = 0; i < count; ++i)
            fields << QString::fromUtf8(mutator.next());
        const QString line = HostLine::format(fields);
        const QStringList written = line.split('\t');
        SCOPED_TRACE("round " + std::to_string(round));
        // ASSERT ends the whole test at the first round whose field count differs, since later
        // checks would index past the split.
        ASSERT_EQ(written.size(), fields.size()) << line.toStdString();
        // Checked on the UTF-8 bytes, which is what the host reads.
        const QByteArray bytes = line.toUtf8();
        EXPECT_FALSE(bytes.contains('\n') || bytes.contains('\r') || bytes.contains('\0'));
        for (int i = 0; i < count; ++i) {
            // Replacement is one-for-one per UTF-16 unit, so "\r\n" becomes two spaces and lengths
            // never change.
            ASSERT_EQ(written[i].size(), fields[i].size());
            EXPECT_FALSE(hasControlCharacter(written[i]));
            for (qsizetype k = 0; k < fields[i].size(); ++k) {
                // Any unit that differs from its input must be a space; all others are kept as
                // given.
                if (written[i][k] != fields[i][k]) {
                    EXPECT_EQ(written[i][k], u' ');
                }
            }
        }
    }
}

// Random state files: the tag walk ends, the readers never raise, and what
// they hand out is in range.
TEST(Fuzz, tagFileReader) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A state file of the expected shape, with CRLF line ends, seeds the mutation.
    const std::string stateFile =
        "<SchoolConfig>\r\n<GlobalFolder GlobalFolderValue=\"\"/>\r\n"
        "<LastDSN LastDSNValue=\"Quorvex\"/>\r\n<LastSchoolNumber "
        "LastSchoolNumberValue=\"12\"/>\r\n"
        "<OverlapInDays OverlapValue=\"14\"/>\r\n<UpdateDate UpdateDateValue=\"25-Jul-2011\"/>\r\n"
        "<UpdateDateTime UpdateDateTimeValue=\"25-Jul-2011 14:05:09\"/>\r\n</SchoolConfig>\r\n";
    // Tokens add broken markup, a negative overlap and a number too large for 32 bits.
    Mutator mutator({stateFile, "<?xml version=\"1.0\"?>\r\n<SchoolConfig><a b='c' d=\"e\"/>"},
                    {"<", "/>", ">", "\"", "=", "</SchoolConfig>",
                     "<OverlapInDays OverlapValue=", "-14", "99999999999", "<?", "\r\n"},
                    Mutator::seed(777));
    const QString path = folder.filePath("SchoolConfig.xml");
    const XSpec spec(QFile::encodeName(path).constData());
    const XSpec dir(QFile::encodeName(folder.path() + "/").constData());
    const int rounds = Mutator::iterations(1500);
    for (int round = 0; round < rounds; ++round) {
        const std::string input = mutator.next();
        writeBytes(path, input);
        SCOPED_TRACE("round " + std::to_string(round));

        try {
            XTagFile file;
            if (file.openAndCheckRoot(spec, "SchoolConfig")) {
                // Every step consumes input, so the walk is bounded by its size.
                std::size_t steps = 0;
                XString tag, name, value;
                while (file.findNextTag(tag) && steps <= input.size()) {
                    ++steps;
                    while (file.readAttribute(name, value) && steps <= input.size())
                        ++steps;
                }
                EXPECT_LE(steps, input.size()) << "the tag walk does not end";
            }
        } catch (const XException&) {
            // A malformed file may be reported; it must not crash or hang.
        }

        XVector<BridgeStateEntry> entries;
        // Each reader is called on the same damaged file and must not throw, whatever the bytes.
        EXPECT_NO_THROW(BridgeStateFile::Load(dir, entries));
        // Load must never hand out more entries than the file format has elements.
        EXPECT_LE(entries.count(), BridgeStateFile::elementCount);
        entries.deleteAll();
        XString overlap;
        // A read overlap must be empty or pass IsValidOverlap, so out-of-range values such as -14
        // or 99999999999 are never handed out.
        EXPECT_NO_THROW(overlap = BridgeStateFile::ReadOverlapInDays(dir));
        EXPECT_TRUE(overlap.isEmpty() || BridgeStateFile::IsValidOverlap(overlap))
            << overlap.c_str();
        EXPECT_NO_THROW(BridgeStateFile::ReadUpdateDate(dir));
        EXPECT_NO_THROW(BridgeStateFile::ReadGlobalFolder(dir));
    }
}

// Random HLConfig.xml files: a usable file hands out at most count()
// configurations, and no value carries a control character to the host.
TEST(Fuzz, hlConfigReader) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Seeds carry an escaped ampersand, character references for tab and newline, a nested
    // element, namespaces, a comment and CDATA; tokens add references to C0, C1 and separator
    // characters and an internal entity.
    Mutator mutator(
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HLSchoolConfFile>\n"
         "  <HLSchoolConf SchoolNumber=\"1\" SchoolName=\"North &amp; South\" DSN=\"Quorvex\"/>\n"
         "  <x><HLSchoolConf SchoolNumber=\"2\" Note=\"a&#9;b&#10;c\"/></x>\n"
         "</HLSchoolConfFile>\n",
         "<h:HLSchoolConfFile xmlns:h=\"urn:h\"><h:HLSchoolConf h:Path=\"C:\\Import\\\"/>"
         "<!-- note --><![CDATA[text]]></h:HLSchoolConfFile>"},
        {"<HLSchoolConf ", "/>", "</HLSchoolConfFile>", "&#9;", "&#13;", "&#x85;", "&#x2028;",
         "&amp;", "\"", "=", "<!DOCTYPE a [<!ENTITY e \"x\">]>", "&e;", "xmlns:q=\"u\" q:"},
        Mutator::seed(99));
    const QString path = folder.filePath("HLConfig.xml");
    const int rounds = Mutator::iterations(1500);
    for (int round = 0; round < rounds; ++round) {
        writeBytes(path, mutator.next());
        SCOPED_TRACE("round " + std::to_string(round));
        HLConfigReader reader(path);
        // Only files that check() accepts are read; rejected files have nothing more to check.
        if (reader.check() != HLConfigReader::Ok)
            continue;
        int visits = 0;
        // The DOM turns character references such as &#9; into the characters themselves, so the
        // reader must replace them before an attribute value reaches here.
        reader.readConfigurations([&](const QDomElement& element) {
            ++visits;
            const QDomNamedNodeMap attributes = element.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QString value = attributes.item(i).nodeValue();
                EXPECT_FALSE(hasControlCharacter(value)) << value.toStdString();
            }
        });
        // The callback may run fewer times than count() reports, never more.
        EXPECT_LE(visits, reader.count());
    }
}
