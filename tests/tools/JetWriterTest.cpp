// The Jet 4 writer, checked by reading every file back through libmdb:
// every column type, NULL against empty text, dates far from today, long
// values in and out of their row, full pages, wide and long tables and the
// database password.
#include "JetWriter.h"
#include "JetHeader.h"
#include "MdbReadBack.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using T = JetColumnType;

// Reinterprets a fixed-size cell's stored bytes as V. The size check fails the test when libmdb
// reports a width other than sizeof V. Copying only the smaller of the two sizes keeps a short
// cell from being read past its end; the missing bytes stay zero.
template <typename V> V Stored(const MdbCellRead& cell) {
    V value{};
    EXPECT_EQ(cell.raw.size(), sizeof value);
    std::memcpy(&value, cell.raw.data(), std::min(sizeof value, cell.raw.size()));
    return value;
}

// Builds a byte string from ints, so zero bytes and 0xFF can sit anywhere in it, which a string
// literal would cut at its first NUL.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// Reads the first count bytes of a file. If the file is shorter, the rest of the vector stays
// zero. The password tests pass the 256 header bytes to DecodeJetPassword.
std::vector<std::uint8_t> FileBytes(const std::string& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    return bytes;
}

// One column of each type. Each case gives its values in column order, so values[i] belongs to
// column i throughout the checks below.
TEST(JetWriter, EveryColumnTypeReadsBackThroughLibmdb) {
    TempFolder folder;
    JetWriter writer;
    const int table = writer.AddTable("Mixed", {{"Flag", T::Boolean},
                                                {"Small", T::Byte},
                                                {"Short", T::Integer},
                                                {"Whole", T::Long},
                                                {"Money", T::Currency},
                                                {"Single", T::Single},
                                                {"Double", T::Double},
                                                {"Name", T::Text, 12},
                                                {"Notes", T::Memo},
                                                {"Blob", T::Ole}});
    struct Case {
        const char* what;
        std::vector<JetValue> values;
    };
    const std::vector<Case> cases = {
        {"lowest values, empty texts",
         {JetValue::Boolean(false), JetValue::Integer(0), JetValue::Integer(-32768),
          JetValue::Integer(-2147483648LL), JetValue::Currency(-922337203685477580LL),
          JetValue::Real(-1.5), JetValue::Real(-1e300), JetValue::Text(""), JetValue::Text(""),
          JetValue::Bytes("")}},
        {"highest values, full text",
         {JetValue::Boolean(true), JetValue::Integer(255), JetValue::Integer(32767),
          JetValue::Integer(2147483647), JetValue::Currency(922337203685477580LL),
          JetValue::Real(3.25), JetValue::Real(0.1), JetValue::Text("twelve chars"),
          JetValue::Text("short memo"), JetValue::Bytes(Bytes({0, 1, 0xFF, 0}))}},
        {"all NULL",
         {JetValue(), JetValue(), JetValue(), JetValue(), JetValue(), JetValue(), JetValue(),
          JetValue(), JetValue(), JetValue()}},
        {"non-ASCII text",
         {JetValue::Boolean(true), JetValue::Integer(7), JetValue::Integer(-1),
          JetValue::Integer(-1), JetValue::Currency(123456), JetValue::Integer(2),
          JetValue::Integer(-3), JetValue::Text("Zoë Ünal €"), JetValue::Text("Siobhán Ó Sé ✓"),
          JetValue::Bytes("x")}},
    };
    for (const auto& c : cases)
        writer.AddRow(table, c.values);
    const std::string path = folder / "mixed.mdb";
    writer.Save(path);

    // The file is judged only by what libmdb finds in it, never by the writer's own view.
    MdbReadBack mdb(path);
    EXPECT_THAT(mdb.UserTables(), testing::ElementsAre("Mixed"));
    const MdbTableRead read = mdb.Read("Mixed");
    ASSERT_EQ(read.columns.size(), 10u);
    // libmdb reports no size for Yes/No.
    const std::vector<std::pair<int, int>> typeAndSize = {
        {1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 8}, {6, 4}, {7, 8}, {10, 24}, {12, 0}, {11, 0}};
    for (std::size_t i = 0; i < typeAndSize.size(); ++i) {
        EXPECT_EQ(read.columns[i].type, typeAndSize[i].first) << read.columns[i].name;
        EXPECT_EQ(read.columns[i].size, typeAndSize[i].second) << read.columns[i].name;
    }
    ASSERT_EQ(read.rows.size(), cases.size());
    // declaredRows comes from the table definition, so the stored count must agree with the rows
    // libmdb actually walks.
    EXPECT_EQ(read.declaredRows, cases.size());

    for (std::size_t r = 0; r < cases.size(); ++r) {
        SCOPED_TRACE(cases[r].what);
        const auto& row = read.rows[r];
        const auto& values = cases[r].values;
        // Yes/No lives in the null mask: NULL is stored as No.
        EXPECT_EQ(!row[0].null, !values[0].IsNull() && values[0].Number() != 0);
        // Every other column's NULL flag must follow the value exactly, so the first case's empty
        // texts and empty bytes must stay non-NULL.
        for (std::size_t c = 1; c < values.size(); ++c)
            EXPECT_EQ(row[c].null, values[c].IsNull()) << read.columns[c].name;
        // Column 1 is NULL only in the all-NULL case, which has no stored values to compare.
        if (values[1].IsNull())
            continue;
        EXPECT_EQ(Stored<std::uint8_t>(row[1]), values[1].Number());
        EXPECT_EQ(Stored<std::int16_t>(row[2]), values[2].Number());
        EXPECT_EQ(Stored<std::int32_t>(row[3]), values[3].Number());
        EXPECT_EQ(Stored<std::int64_t>(row[4]), values[4].Number());
        // Single is stored at float precision, so the expectation narrows the double first; 3.25
        // and -1.5 are exact in both widths.
        EXPECT_EQ(Stored<float>(row[5]), static_cast<float>(values[5].Real()));
        // Double must come back bit for bit, including -1e300 and 0.1.
        EXPECT_EQ(Stored<double>(row[6]), values[6].Real());
        // Texts compare as UTF-8, so the non-ASCII case proves the writer's encoding survives
        // libmdb's conversion. The OLE bytes keep their embedded zeros.
        EXPECT_EQ(row[7].text, values[7].Data());
        EXPECT_EQ(row[8].text, values[8].Data());
        EXPECT_EQ(row[9].text, values[9].Data());
    }
}

// Before 1899-12-30 the day part is negative while the time still counts forward. Noon on
// 1899-12-29 is day -1 plus half a day, stored as -1.5, not -0.5. In the same way, 06:00 on
// 1800-06-15 gives -36357.25.
TEST(JetWriter, DatesKeepTheSignOnTheDayPartOnly) {
    struct Case {
        int year, month, day, second;
        double stored;
    };
    // Expected values of the OLE date, as Access stores them.
    const std::vector<Case> cases = {
        {1753, 1, 1, 0, -53688.0},       {1800, 6, 15, 6 * 3600, -36357.25},
        {1899, 12, 29, 12 * 3600, -1.5}, {1899, 12, 30, 0, 0.0},
        {1899, 12, 30, 18 * 3600, 0.75}, {1900, 3, 1, 0, 61.0},
        {2027, 2, 28, 0, 46446.0},       {9999, 12, 31, 0, 2958465.0},
    };
    TempFolder folder;
    JetWriter writer;
    const int table = writer.AddTable("Dates", {{"When", T::DateTime}});
    for (const auto& c : cases) {
        // OleDate is checked on its own first, so a failure shows whether the conversion or the
        // storage went wrong.
        EXPECT_EQ(OleDate(c.year, c.month, c.day, c.second), c.stored) << c.year;
        writer.AddRow(table, {JetValue::Date(OleDate(c.year, c.month, c.day, c.second))});
    }
    writer.Save(folder / "dates.mdb");

    const MdbTableRead read = MdbReadBack(folder / "dates.mdb").Read("Dates");
    ASSERT_EQ(read.rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Stored<double>(read.rows[i][0]), cases[i].stored) << cases[i].year;
}

TEST(JetWriter, LongValuesStayInTheRowOrMoveToLongValuePages) {
    // Sizes in UTF-16 bytes around the limits: kept in the row, one long-value
    // row, a chain over two pages and over several.
    const std::vector<std::size_t> characters = {0, 1, 128, 129, 2040, 2041, 25000};
    TempFolder folder;
    JetWriter writer;
    const int table =
        writer.AddTable("Notes", {{"Id", T::Long}, {"Note", T::Memo}, {"Blob", T::Ole}});
    std::vector<std::string> notes;
    std::vector<std::string> blobs;
    // Row i gets a note of characters[i] characters, with an "é" at every 50th place, and a blob
    // of twice as many bytes. The pattern is shifted by i so no two rows share content.
    for (std::size_t i = 0; i < characters.size(); ++i) {
        std::string note;
        for (std::size_t k = 0; k < characters[i]; ++k)
            note += k % 50 == 49 ? "é" : std::string(1, static_cast<char>('a' + (k + i) % 26));
        std::string blob;
        for (std::size_t k = 0; k < characters[i] * 2; ++k)
            blob += static_cast<char>((k * 7 + i) % 256);
        notes.push_back(note);
        blobs.push_back(blob);
        writer.AddRow(table, {JetValue::Integer(static_cast<long>(i)), JetValue::Text(note),
                              JetValue::Bytes(blob)});
    }
    writer.Save(folder / "notes.mdb");

    const MdbTableRead read = MdbReadBack(folder / "notes.mdb").Read("Notes");
    ASSERT_EQ(read.rows.size(), characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        SCOPED_TRACE(characters[i]);
        // Even the note of no characters must read back as non-NULL text.
        EXPECT_FALSE(read.rows[i][1].null);
        EXPECT_EQ(read.rows[i][1].text, notes[i]);
        EXPECT_EQ(read.rows[i][2].text, blobs[i]);
    }
}

TEST(JetWriter, RowsUpToThePageSizeFit) {
    TempFolder folder;
    JetWriter writer;
    std::vector<JetColumn> columns;
    for (char name = 'A'; name <= 'H'; ++name)
        columns.push_back({std::string(1, name), T::Text, 255});
    columns.push_back({"Note", T::Memo});
    const int table = writer.AddTable("Full", columns);
    // Column count, the empty memo's 12-byte reference, end offset, nine
    // offsets and their count, two bytes of null mask: the last text takes
    // what is left of a page.
    const std::size_t overhead = 2 + 12 + 2 + 9 * 2 + 2 + 2;
    // The overhead is 2 + 12 + 2 + 18 + 2 + 2 = 38 bytes, and seven full texts take 7 × 255 × 2 =
    // 3570 bytes. What remains of kMaxRowSize is halved to give UTF-16 characters for the eighth
    // text.
    const std::size_t lastCharacters = (JetWriter::kMaxRowSize - overhead - 7 * 510) / 2;
    std::vector<JetValue> full;
    for (int i = 0; i < 7; ++i)
        full.push_back(JetValue::Text(std::string(255, static_cast<char>('a' + i))));
    full.push_back(JetValue::Text(std::string(lastCharacters, 'h')));
    full.push_back(JetValue::Text(""));
    // This row must fit exactly, with the empty memo kept as its 12-byte reference.
    writer.AddRow(table, full);

    // One character more does not fit, whatever the memo holds.
    auto over = full;
    over[7] = JetValue::Text(std::string(lastCharacters + 1, 'h'));
    EXPECT_THROW(writer.AddRow(table, over), std::length_error);
    // A memo that would not fit beside the texts moves out of the row.
    auto withMemo = full;
    // Shortening the eighth text by 20 characters frees less room than the memo's 100 characters
    // need. AddRow can succeed only by moving the memo out of the row.
    withMemo[7] = JetValue::Text(std::string(lastCharacters - 20, 'h'));
    withMemo[8] = JetValue::Text(std::string(100, 'm'));
    writer.AddRow(table, withMemo);
    writer.Save(folder / "full.mdb");

    const MdbTableRead read = MdbReadBack(folder / "full.mdb").Read("Full");
    ASSERT_EQ(read.rows.size(), 2u);
    for (std::size_t c = 0; c < 8; ++c) {
        EXPECT_EQ(read.rows[0][c].text, full[c].Data());
        EXPECT_EQ(read.rows[1][c].text, withMemo[c].Data());
    }
    // The empty memo of the full row must read back as empty text, not as NULL.
    EXPECT_EQ(read.rows[0][8].text, "");
    EXPECT_FALSE(read.rows[0][8].null);
    EXPECT_EQ(read.rows[1][8].text, std::string(100, 'm'));
}

// Every third column, starting with column 0, is Text and the rest are Long. The long names
// enlarge the table definition.
TEST(JetWriter, WideTableOf255ColumnsSpansDefinitionPages) {
    TempFolder folder;
    JetWriter writer;
    std::vector<JetColumn> columns;
    for (int i = 0; i < 255; ++i)
        columns.push_back({"Column number " + std::to_string(i), i % 3 ? T::Long : T::Text, 12});
    const int table = writer.AddTable("Wide", columns);
    for (int r = 0; r < 3; ++r) {
        std::vector<JetValue> values;
        for (int i = 0; i < 255; ++i)
            values.push_back(i == r  ? JetValue()
                             : i % 3 ? JetValue::Integer(r * 1000 + i)
                                     : JetValue::Text("t" + std::to_string(r * 1000 + i)));
        writer.AddRow(table, values);
    }
    // A 256th column must be refused with invalid_argument, and the writer must still save the
    // 255-column table afterwards.
    columns.push_back({"One too many", T::Long});
    EXPECT_THROW(writer.AddTable("Wider", columns), std::invalid_argument);
    writer.Save(folder / "wide.mdb");

    const MdbTableRead read = MdbReadBack(folder / "wide.mdb").Read("Wide");
    ASSERT_EQ(read.columns.size(), 255u);
    EXPECT_EQ(read.columns[254].name, "Column number 254");
    ASSERT_EQ(read.rows.size(), 3u);
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 255; ++i) {
            const MdbCellRead& cell = read.rows[r][i];
            ASSERT_EQ(cell.null, i == r) << r << "/" << i;
            if (i == r)
                continue;
            if (i % 3)
                EXPECT_EQ(Stored<std::int32_t>(cell), r * 1000 + i);
            else
                EXPECT_EQ(cell.text, "t" + std::to_string(r * 1000 + i));
        }
}

TEST(JetWriter, TableBeyondOneUsageMapPage) {
    // 100,001 rows of about 1.3 KB, three to a page: the table's pages reach
    // past the 32,736 pages one usage-map page covers.
    constexpr int kRows = 100001;
    TempFolder folder;
    JetWriter writer;
    const int table = writer.AddTable(
        "Big", {{"Id", T::Long}, {"A", T::Text, 255}, {"B", T::Text, 255}, {"C", T::Text, 150}});
    const std::string b(255, 'b');
    for (int r = 0; r < kRows; ++r)
        writer.AddRow(table, {JetValue::Integer(r),
                              JetValue::Text(std::string(255, static_cast<char>('a' + r % 26))),
                              JetValue::Text(b),
                              JetValue::Text(std::to_string(r) + std::string(140, 'c'))});
    const std::string path = folder / "big.mdb";
    writer.Save(path);
    // The file must exceed 32,736 pages of 4096 bytes, proving the table's pages really lie beyond
    // one usage-map page's range.
    ASSERT_GT(std::filesystem::file_size(path), 32736ull * 4096);

    const MdbTableRead read = MdbReadBack(path).Read("Big");
    ASSERT_EQ(read.rows.size(), static_cast<std::size_t>(kRows));
    // ASSERT stops at the first wrong row, so a broken page map reports one failure instead of up
    // to 100,001.
    for (int r = 0; r < kRows; ++r) {
        const auto& row = read.rows[r];
        ASSERT_EQ(Stored<std::int32_t>(row[0]), r);
        ASSERT_EQ(row[1].text, std::string(255, static_cast<char>('a' + r % 26))) << r;
        ASSERT_EQ(row[2].text, b) << r;
        ASSERT_EQ(row[3].text, std::to_string(r) + std::string(140, 'c')) << r;
    }
}

// Each password must round-trip through the header bytes. The last one is 20 characters with
// non-ASCII letters; the 21-digit one at the end is refused.
TEST(JetWriter, PasswordIsKeptInTheHeaderAndLibmdbStillOpensTheFile) {
    TempFolder folder;
    for (const std::string password : {"", "password", "Pässwörd 12345678901"}) {
        SCOPED_TRACE(password);
        JetWriter writer(password, 46123.5);
        const int table = writer.AddTable("T", {{"Id", T::Long}});
        writer.AddRow(table, {JetValue::Integer(42)});
        const std::string path = folder / "p.mdb";
        writer.Save(path);
        EXPECT_EQ(DecodeJetPassword(FileBytes(path, 256).data()), password);
        // libmdb must still open and read the file whatever password the header holds.
        const MdbTableRead read = MdbReadBack(path).Read("T");
        ASSERT_EQ(read.rows.size(), 1u);
        EXPECT_EQ(Stored<std::int32_t>(read.rows[0][0]), 42);
    }
    EXPECT_THROW(JetWriter("123456789012345678901"), std::invalid_argument);
}

// Checks the decoder against files this writer did not make. The test is skipped unless the
// environment variable names a folder holding them.
TEST(JetWriter, PasswordDecodingMatchesFilesMadeByAccess) {
    const char* folder = std::getenv("QVX_ACCESS_TESTDATA");
    if (!folder)
        GTEST_SKIP() << "QVX_ACCESS_TESTDATA names no folder of real Access files";
    const std::string base = std::string(folder) + "/";
    EXPECT_EQ(DecodeJetPassword(FileBytes(base + "V2000_with-password.mdb", 256).data()),
              "password");
    EXPECT_EQ(DecodeJetPassword(FileBytes(base + "emptyJet4.mdb", 256).data()), "");
}

// The good row must be accepted first. "äbc" fits the Text of size 3, which shows the length is
// counted in characters, not UTF-8 bytes.
TEST(JetWriter, RejectsWhatDoesNotFit) {
    JetWriter writer;
    const int table = writer.AddTable("T", {{"Small", T::Byte},
                                            {"Short", T::Integer},
                                            {"Whole", T::Long},
                                            {"Name", T::Text, 3},
                                            {"When", T::DateTime},
                                            {"Money", T::Currency}});
    const std::vector<JetValue> good = {JetValue::Integer(1), JetValue::Integer(1),
                                        JetValue::Integer(1), JetValue::Text("äbc"),
                                        JetValue::Date(1),    JetValue::Currency(1)};
    writer.AddRow(table, good);
    struct Case {
        std::size_t column;
        JetValue value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {0, JetValue::Integer(256), "T.Small: 256 is out of range"},
        {0, JetValue::Integer(-1), "out of range"},
        {1, JetValue::Integer(32768), "T.Short"},
        {2, JetValue::Integer(2147483648LL), "T.Whole"},
        {2, JetValue::Real(1.5), "a whole number is expected"},
        {3, JetValue::Text("abcd"), "longer than 3 characters"},
        {3, JetValue::Integer(1), "a text is expected"},
        {4, JetValue::Text("2027-01-01"), "a date is expected"},
        {5, JetValue::Real(1.5), "a Currency amount is expected"},
    };
    for (const auto& c : cases) {
        // Each case changes one column of the good row, so the expected message identifies the one
        // check that failed. Messages start with table and column, as in "T.Small".
        auto values = good;
        values[c.column] = c.value;
        try {
            writer.AddRow(table, values);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(c.message));
        }
    }
    // A row whose value count differs from the column count is refused.
    EXPECT_THROW(writer.AddRow(table, {JetValue()}), std::invalid_argument);
    // "t" clashes with the existing "T" and "ID" with "Id", so names compare without regard to
    // case. A Text of size 0 and a name starting with MSys are refused too.
    EXPECT_THROW(writer.AddTable("t", {{"Id", T::Long}}), std::invalid_argument);
    EXPECT_THROW(writer.AddTable("U", {{"Id", T::Long}, {"ID", T::Long}}), std::invalid_argument);
    EXPECT_THROW(writer.AddTable("U", {{"Name", T::Text, 0}}), std::invalid_argument);
    EXPECT_THROW(writer.AddTable("MSysMine", {{"Id", T::Long}}), std::invalid_argument);

    TempFolder folder;
    // Saving into a folder that does not exist throws runtime_error and leaves no ".partial" file
    // behind. Afterwards, AddRow throws logic_error.
    const std::string path = folder / "missing/t.mdb";
    EXPECT_THROW(writer.Save(path), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    EXPECT_THROW(writer.AddRow(table, good), std::logic_error);
}

} // namespace
