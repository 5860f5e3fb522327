// Tests of XFile and XTextFile: open modes, byte layouts, buffered reading, write errors.
#include "XTextFile.h"

#include "TempFolder.h"
#include "XException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// XSpec is built from a C string, while TempFolder's / operator yields std::string paths.
XSpec specOf(const std::string& path) {
    return XSpec(path.c_str());
}

} // namespace

TEST(XFile, openForWritingCreatesMissingFolders) {
    TempFolder temp;
    XFile file;
    // Neither New nor Folder exists yet, so open must create both before the file.
    file.open(specOf(temp / "New/Folder/f.txt"), XFile::Write);
    file.writeText("hello");
    file.close();
    EXPECT_EQ(TempFolder::readFile(temp / "New/Folder/f.txt"), "hello");
    file.close(); // closing twice does nothing
}

TEST(XFile, openModesTruncateAppendAndCreate) {
    TempFolder temp;
    const std::string path = temp / "m.txt";
    TempFolder::writeFile(path, "0123456789");
    XFile file;
    // Write with Append keeps the existing 10 bytes and writes after them. size() then includes
    // the new bytes as well.
    file.open(specOf(path), XFile::Write | XFile::Append);
    EXPECT_EQ(file.size(), 10);
    file.writeText("ab");
    EXPECT_EQ(file.size(), 12);
    file.close();
    EXPECT_EQ(TempFolder::readFile(path), "0123456789ab");

    // Write without Append truncates the existing file to zero bytes.
    file.open(specOf(path), XFile::Write);
    EXPECT_EQ(file.size(), 0);
    file.close();
    EXPECT_EQ(TempFolder::readFile(path), "");

    const std::string missing = temp / "created.txt";
    // Opening a missing path for reading creates an empty file instead of raising.
    file.open(specOf(missing), XFile::Read);
    EXPECT_TRUE(file.atEnd());
    file.close();
    EXPECT_TRUE(std::filesystem::is_regular_file(missing));

    // The path is matched on disk without regard to letter case.
    TempFolder::writeFile(temp / "Student/Student.mdb", "MDB");
    file.open(specOf(temp / "student/STUDENT.mdb"), XFile::Read);
    char bytes[8] = {};
    EXPECT_EQ(file.read(bytes, 8), 3);
    EXPECT_STREQ(bytes, "MDB");
    file.close();
    // The differently cased lookup does not create a second, lower-case folder.
    EXPECT_FALSE(std::filesystem::exists(temp / "student"));
}

TEST(XFile, openFailuresNameThePath) {
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"C:/Data/x.hef", "Could not open file ( 2 ): C:/Data/x.hef"},
        {"/tmp/", "Can't open non-file: /tmp/"},
        {"/tmp", "Could not open file ( 21 ): /tmp"},
        {"/proc/version/x.txt", "Could not open file ( 20 ): /proc/version/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        XFile file;
        try {
            file.open(XSpec(c.path), XFile::Read);
            ADD_FAILURE() << "nothing raised";
        } catch (const XException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // After a failed open, the file is not left open.
        EXPECT_FALSE(file.isOpen());
    }
}

// A FIFO under a file's name is refused at once for reading and writing,
// never waited on.
TEST(XFile, fifoIsRefusedWithoutWaiting) {
    TempFolder temp;
    const std::string path = temp / "SchoolConfig.xml";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Plain read, plain write, and read with append must each raise at once for a FIFO. The
    // message is only checked to contain the path.
    for (const int mode : {int(XFile::Read), int(XFile::Write), int(XFile::Read | XFile::Append)}) {
        SCOPED_TRACE(mode);
        XFile file;
        try {
            file.open(XSpec(path.c_str()), mode);
            ADD_FAILURE() << "nothing raised";
        } catch (const XException& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(file.isOpen());
    }
}

// Replace: the new bytes take the file's name only when closed; a file left
// unfinished keeps the old one, and a device is written in place, never
// renamed over.
TEST(XFile, replaceTakesTheNameOnlyWhenComplete) {
    TempFolder temp;
    const std::string path = temp / "Terms.hef";
    TempFolder::writeFile(path, "old\r\n");
    {
        // This XFile is destroyed without close(). Its .part file is then removed, and the old
        // content stays under the real name.
        XFile file;
        file.open(specOf(path), XFile::Write | XFile::Replace);
        file.writeText("new, but never closed");
        // flush pushes the bytes into the .part file, yet the real name still shows the old
        // content.
        file.flush();
        EXPECT_EQ(TempFolder::readFile(path), "old\r\n");
        EXPECT_TRUE(TempFolder::exists(path + ".part"));
    }
    EXPECT_EQ(TempFolder::readFile(path), "old\r\n");
    EXPECT_FALSE(TempFolder::exists(path + ".part"));

    XFile file;
    file.open(specOf(path), XFile::Write | XFile::Replace);
    file.writeText("new\r\n");
    // mode() reports only Write; the Replace flag is not part of it.
    EXPECT_EQ(file.mode(), XFile::Write);
    file.close();
    EXPECT_EQ(TempFolder::readFile(path), "new\r\n");
    EXPECT_FALSE(TempFolder::exists(path + ".part"));

    file.open(specOf("/dev/null"), XFile::Write | XFile::Replace);
    file.writeText("discarded");
    file.close();
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    // /dev/null must still be a character device after close, so it was written in place and not
    // renamed over.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_FALSE(TempFolder::exists("/dev/null.part"));
}

TEST(XFile, writeErrorSurfacesAtTheLatestOnClose) {
    XFile file;
    file.open(XSpec("/dev/full"), XFile::Write);
    // These few bytes stay in the write buffer, so /dev/full's ENOSPC only appears when close
    // flushes them. The exception carries that errno as its code, and the file ends up closed
    // anyway.
    file.writeText("a few bytes that sit in the buffer");
    try {
        file.close();
        FAIL() << "close reported success for bytes that were never written";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Error writing to file: /dev/full");
        EXPECT_EQ(e.code(), ENOSPC);
    }
    EXPECT_FALSE(file.isOpen());

    // A large write fails while writing, before close.
    file.open(XSpec("/dev/full"), XFile::Write);
    // Each write is half the buffer plus one byte, so by the second write the buffer overflows.
    // The real write to /dev/full then fails before close is reached.
    const std::string block(3 * XFile::WriteBufferSize, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 3; ++i)
                file.write(block.data(), XFile::WriteBufferSize / 2 + 1);
        },
        XException);
    file.close(); // the failed bytes are not reported a second time
}

TEST(XFile, bufferedAndDirectReadsDeliverTheSameBytes) {
    TempFolder temp;
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    TempFolder::writeFile(temp / "data.bin", bytes);
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered);
        XFile file;
        // The third argument chooses buffered reading. Both ways must deliver identical bytes.
        file.open(specOf(temp / "data.bin"), XFile::Read, buffered);
        EXPECT_EQ(file.size(), 5000);
        std::string got;
        // The sizes add up to 6557 against 5000 bytes, so the last read returns only the remaining
        // 1443. Several reads also cross 1024-byte boundaries.
        const int sizes[] = {1, 1023, 2, 1024, 1500, 7, 3000};
        for (int size : sizes) {
            std::vector<char> chunk(size);
            int n = file.read(chunk.data(), size);
            got.append(chunk.data(), n);
        }
        EXPECT_EQ(got, bytes);
        EXPECT_TRUE(file.atEnd());
        // readChar returns -1 at the end of the file.
        EXPECT_EQ(file.readChar(), -1);
        file.seek(1024);
        EXPECT_EQ(file.peekChar(), static_cast<unsigned char>(bytes[1024]));
        EXPECT_EQ(file.readChar(), static_cast<unsigned char>(bytes[1024]));
        // unreadChar steps back over the byte just read, so tell() is 1024 again.
        file.unreadChar();
        EXPECT_EQ(file.tell(), 1024);
    }
}

TEST(XTextFile, exportLineLayout) {
    TempFolder temp;
    XTextFile file;
    file.open(specOf(temp / "t.hef"), XFile::Write);
    file.writeField("a");
    file.writeField(XString("b"));
    file.writeField("");
    file.endLine();
    file.writeField("\"q\"");
    file.writeField("x y");
    file.endLine();
    file.endLine();
    file.close();
    // Fields are separated by TAB and lines end in CR LF. Quotes and spaces are written as they
    // are. An empty last field leaves a trailing TAB, and a line with no fields is just CR LF.
    EXPECT_EQ(TempFolder::readFile(temp / "t.hef"), "a\tb\t\r\n\"q\"\tx y\r\n\r\n");
}

TEST(XTextFile, largeFilesKeepEveryField) {
    TempFolder temp;
    XTextFile file;
    file.open(specOf(temp / "big.hef"), XFile::Write);
    std::string expected;
    // 100000 fields far exceed one write buffer, so every flush boundary must keep the text whole.
    for (int row = 0; row < 20000; ++row) {
        for (int column = 0; column < 5; ++column) {
            const std::string field = std::to_string(row * 5 + column);
            file.writeField(field.c_str());
            expected += (column ? "\t" : "") + field;
        }
        file.endLine();
        expected += "\r\n";
    }
    file.close();
    EXPECT_EQ(TempFolder::readFile(temp / "big.hef"), expected);
}

TEST(XTextFile, readFieldHonoursTerminatorsQuotesAndLineEnds) {
    TempFolder temp;
    TempFolder::writeFile(temp / "r.txt", "  name=\"A B\" x\r\n\tp1,\"q,2\",\x01z\n\n");
    // This reader is built with double quotes in its constructor. The reads below show quoted text
    // returned without its quotes and with terminators inside it kept.
    XTextFile file(0, "\"", "\"", "");
    file.open(specOf(temp / "r.txt"), XFile::Read, true);
    EXPECT_EQ(file.line(), 0);
    XString text;
    char last = 0;
    // Leading spaces are skipped, and last receives the terminator that ended the field.
    ASSERT_TRUE(file.readField("=", text, last));
    EXPECT_EQ(text, "name");
    EXPECT_EQ(last, '=');
    EXPECT_EQ(file.separator(), '='); // the first terminator met
    ASSERT_TRUE(file.readField(" />", text, last));
    EXPECT_EQ(text, "A B");
    EXPECT_EQ(last, ' ');
    ASSERT_TRUE(file.readField(" />", text, last));
    EXPECT_EQ(text, "x");
    // A line end stops readField, which returns false and leaves the line end to skipLineEnds.
    EXPECT_FALSE(file.readField(" />", text, last)); // the line has ended
    // skipLineEnds returns how many line ends it passed and advances line() by that count.
    EXPECT_EQ(file.skipLineEnds(), 1);
    EXPECT_EQ(file.line(), 1);
    ASSERT_TRUE(file.readField(",", text, last));
    EXPECT_EQ(text, "\tp1"); // TAB is text here
    EXPECT_EQ(file.separator(), '=');
    ASSERT_TRUE(file.readField(",", text, last));
    EXPECT_EQ(text, "q,2");
    ASSERT_TRUE(file.readField(",", text, last));
    EXPECT_EQ(text, "z"); // the control byte is dropped
    // The two LFs at the end count as two line ends.
    EXPECT_EQ(file.skipLineEnds(), 2);
    EXPECT_FALSE(file.readField(",", text, last));
    EXPECT_TRUE(file.atEnd());
}

TEST(XTextFile, skipLineStopsAtEveryKindOfLineEnd) {
    TempFolder temp;
    // A lone CR, CR LF and a lone LF each count as exactly one line end.
    TempFolder::writeFile(temp / "l.txt", "one\rtwo\r\nthree\nfour");
    XTextFile file;
    file.open(specOf(temp / "l.txt"), XFile::Read, true);
    XString text;
    char last;
    const char* expected[] = {"one", "two", "three", "four"};
    for (const char* word : expected) {
        ASSERT_TRUE(file.readField("\t", text, last));
        EXPECT_EQ(text, word);
        file.skipLine();
    }
    // Three line ends were passed, since "four" has none after it.
    EXPECT_EQ(file.line(), 3);
    EXPECT_TRUE(file.atEnd());
}
