// The Access provider on small files written for the case at hand: NULL
// against the empty text, long values, dates before 1900, Jet's text
// comparison in joins, the attendance date window, a table cut short and
// files whose structures were damaged one at a time.
#include "AccessFile.h"
#include "AdoComError.h"
#include "AdoConnection.h"
#include "AdoRecordset.h"
#include "AdoText.h"
#include "JetWriter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AccessFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps separate test processes from sharing a folder.
        folder = fs::temp_directory_path() / ("qvx-access-file-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Open(AdoConnection& connection, const std::string& file,
                     const std::string& password = "") {
        // Connects as Admin with the given password to the file in the test's folder; the file
        // name is returned so callers can pass it on.
        connection.Open("Driver={Microsoft Access Driver (*.mdb)};Dbq=" + (folder / file).string() +
                        ";Uid=Admin;Pwd=" + password + ";");
        return file;
    }

    // Every value of every row of sql, as the variants give them.
    std::vector<std::vector<AdoVariant>> Rows(const std::string& file, const std::string& sql) {
        // Each call opens its own connection, so every query sees the file as it is on disk at
        // that moment.
        AdoConnection connection;
        Open(connection, file);
        AdoRecordset records;
        records.Open(sql, connection, adOpenStatic);
        std::vector<std::vector<AdoVariant>> rows;
        for (; !records.IsEOF(); records.MoveNext()) {
            rows.emplace_back();
            for (long f = 0; f < records.FieldCount(); ++f)
                rows.back().push_back(records.Field(f).Value());
        }
        return rows;
    }

    long Count(const std::string& file, const std::string& sql) {
        const auto rows = Rows(file, sql);
        // Anything but one row holding a 4-byte integer gives -1, so a result of the wrong shape
        // fails the comparison.
        return rows.size() == 1 && rows[0][0].vt == VT_I4 ? rows[0][0].lVal : -1;
    }

    fs::path folder;
};

std::string Text(const AdoVariant& value) {
    // Reads bstrVal, so it is meaningful only for string variants.
    return AdoText::Utf16ToUtf8(value.bstrVal);
}

TEST_F(AccessFileTest, KeepsNullApartFromEmptyAndReadsLongValuesWhole) {
    std::string memo;
    // The text grows past 20000 bytes, several times the 4096-byte page.
    for (int i = 0; memo.size() < 20000; ++i)
        memo += "Zeile " + std::to_string(i) + " – größer als eine Seite. ";
    // The i * 7 pattern wraps through every byte value, zero included, so any read that stops at a
    // NUL would cut the value short.
    std::string photo(50000, '\0');
    for (std::size_t i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<char>(i * 7);
    JetWriter writer("Geheim");
    const int pupils = writer.AddTable("Pupil", {{"ID", JetColumnType::Long},
                                                 {"Name", JetColumnType::Text, 40},
                                                 {"Nick", JetColumnType::Text, 20},
                                                 {"Notes", JetColumnType::Memo},
                                                 {"Born", JetColumnType::DateTime},
                                                 {"Active", JetColumnType::Boolean},
                                                 {"Fee", JetColumnType::Currency},
                                                 {"Photo", JetColumnType::Ole}});
    writer.AddRow(pupils,
                  {JetValue::Integer(1), JetValue::Text("Émile"), JetValue(), JetValue::Text(memo),
                   JetValue::Date(OleDate(1898, 6, 1, 43200)), JetValue::Boolean(true),
                   JetValue::Currency(-123456), JetValue::Bytes(photo)});
    // The second row has empty texts where the first has NULL or values, and NULL in the other
    // columns.
    writer.AddRow(pupils, {JetValue::Integer(2), JetValue::Text("zoë"), JetValue::Text(""),
                           JetValue::Text(""), JetValue(), JetValue::Boolean(false), JetValue(),
                           JetValue()});
    writer.Save((folder / "pupils.mdb").string());

    AdoConnection connection;
    // A password differing only in letter case is refused.
    EXPECT_THROW(Open(connection, "pupils.mdb", "geheim"), AdoComError);
    Open(connection, "pupils.mdb", "Geheim");
    AdoRecordset records;
    records.Open("SELECT ID, Nick, Notes, Born, Active, Fee, Photo FROM Pupil ORDER BY ID",
                 connection, adOpenStatic);
    ASSERT_EQ(records.RecordCount(), 2);
    EXPECT_EQ(records.Field(1).Value().vt, VT_NULL);
    EXPECT_EQ(Text(records.Field(2).Value()), memo);
    const AdoVariant born = records.Field(3).Value();
    EXPECT_EQ(born.vt, VT_DATE);
    // A date before 1900 comes back as the same OLE date.
    EXPECT_DOUBLE_EQ(born.dblVal, OleDate(1898, 6, 1, 43200));
    EXPECT_TRUE(records.Field(4).Value().boolVal);
    const AdoVariant fee = records.Field(5).Value();
    // Currency arrives as a DECIMAL with sign and magnitude held apart and a scale of 4.
    EXPECT_EQ(fee.vt, VT_DECIMAL);
    EXPECT_EQ(fee.decVal.sign, ADO_DECIMAL_NEG);
    EXPECT_EQ(fee.decVal.lo64, 123456u);
    EXPECT_EQ(fee.decVal.scale, 4);
    const AdoVariant bytes = records.Field(6).Value();
    // Compared whole, including the zero bytes.
    EXPECT_EQ(std::string(bytes.bytes.begin(), bytes.bytes.end()), photo);
    records.MoveNext();
    // The empty text stays a string, not NULL.
    EXPECT_EQ(records.Field(1).Value().vt, VT_BSTR);
    EXPECT_EQ(Text(records.Field(1).Value()), "");
    EXPECT_EQ(Text(records.Field(2).Value()), "");
    EXPECT_EQ(records.Field(3).Value().vt, VT_NULL);
    EXPECT_FALSE(records.Field(4).Value().boolVal);
    EXPECT_EQ(records.Field(5).Value().vt, VT_NULL);
    EXPECT_EQ(records.Field(6).Value().vt, VT_NULL);

    AdoRecordset counts;
    counts.Open("SELECT COUNT(*) FROM Pupil WHERE Nick IS NULL", connection, adOpenStatic);
    // Only the first row's Nick is NULL.
    EXPECT_EQ(counts.Field(0).Value().lVal, 1);
}

TEST_F(AccessFileTest, JoinsAndWindowsCompareAsJetDoes) {
    JetWriter writer;
    const int pupils = writer.AddTable(
        "Pupil", {{"Name", JetColumnType::Text, 40}, {"IsActive", JetColumnType::Text, 5}});
    const int marks = writer.AddTable("Mark", {{"PupilName", JetColumnType::Text, 40},
                                               {"CalDate", JetColumnType::Text, 10},
                                               {"Code", JetColumnType::Text, 2}});
    writer.AddRow(pupils, {JetValue::Text("Émile"), JetValue::Text("true")});
    writer.AddRow(pupils, {JetValue::Text("Zoë"), JetValue::Text("True")});
    writer.AddRow(pupils, {JetValue::Text("Ann"), JetValue::Text("false")});
    // Names vary in case, trailing blanks and accents; dates fall on both sides of the window, and
    // two are empty or not dates at all.
    const char* const days[][3] = {
        {"ÉMILE", "9/6/2026", "A"}, {"émile  ", "9/7/2026", "T"}, {"zoË", "12/31/2026", "A"},
        {"Zoe", "1/1/2027", "A"},   {"ZOË", "1/2/2027", "E"},     {"Ann", "9/10/2026", "A"},
        {"Émile", "", "A"},         {"Émile", "not a day", "A"},
    };
    for (const auto& day : days)
        writer.AddRow(marks,
                      {JetValue::Text(day[0]), JetValue::Text(day[1]), JetValue::Text(day[2])});
    writer.Save((folder / "marks.mdb").string());

    // The attendance pass's window, across the year end, on unpadded
    // month/day/year text; names matched without regard to case or trailing
    // blanks, accents kept.
    const auto rows =
        Rows("marks.mdb", "SELECT m.\"CalDate\", m.\"Code\" FROM \"Pupil\" p, \"Mark\" m WHERE "
                          "p.\"Name\" = m.\"PupilName\" AND p.\"IsActive\" = 'TRUE' AND "
                          "m.\"CalDate\" <> '' AND DateValue(m.\"CalDate\") >= #07-Sep-2026# AND "
                          "m.\"CalDate\" <> '' AND DateValue(m.\"CalDate\") <= #01-Jan-2027# "
                          "ORDER BY m.\"Code\" DESC, m.\"CalDate\"");
    // Two rows survive. The lower-case émile with trailing blanks (code T) and zoË (code A) both
    // match. The upper-case ÉMILE falls before the window, ZOË after it, Zoe lacks the accent, Ann
    // is inactive, and the empty date is excluded. Code DESC puts T first.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Text(rows[0][0]), "9/7/2026");
    EXPECT_EQ(Text(rows[1][0]), "12/31/2026");
    // The equals comparison ignores case, so 'zoË' finds the stored 'Zoë'.
    EXPECT_EQ(Count("marks.mdb", "SELECT COUNT(*) FROM [Pupil] WHERE [Name] = 'zoË'"), 1);
}

// SQLite's Bloom filters hash join keys without the JET collation. They are
// off, so keys that differ in letter case or trailing blanks join; should
// turning them off stop working, a statement whose plan uses one is refused
// rather than losing rows.
TEST_F(AccessFileTest, AJoinWhosePlanWouldFilterKeysIsRefused) {
    JetWriter writer;
    const int pupils = writer.AddTable("Pupil", {{"Name", JetColumnType::Text, 40}});
    const int marks = writer.AddTable("Mark", {{"PupilName", JetColumnType::Text, 40}});
    for (const char* name : {"Smith", "Jones", "Brown"})
        writer.AddRow(pupils, {JetValue::Text(name)});
    // smith with blanks and JONES differ only in case or trailing blanks, Brown is exact and Green
    // has no pupil, so three pairs join.
    for (const char* name : {"smith  ", "JONES", "Brown", "Green"})
        writer.AddRow(marks, {JetValue::Text(name)});
    writer.Save((folder / "join.mdb").string());
    const std::string join = "SELECT COUNT(*) FROM Pupil p, Mark m WHERE p.Name = m.PupilName";
    EXPECT_EQ(Count("join.mdb", join), 3);

    const auto file = AccessFile::Get((folder / "join.mdb").string());
    EXPECT_FALSE(file->PlanFiltersJoinKeys(join));
    // A mask of 0 turns every optimization back on for that SQLite connection, Bloom filters
    // included.
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, file->Db(), 0);
    // With filters allowed, the plan check now reports one for this join.
    EXPECT_TRUE(file->PlanFiltersJoinKeys(join));
    try {
        Count("join.mdb", join);
        ADD_FAILURE() << "a join that could lose rows ran";
    } catch (const AdoComError& failure) {
        // The query must fail with a description naming the Bloom filter rather than return a
        // count that could be short.
        EXPECT_NE(failure.Description().find("Bloom filter"), std::string::npos)
            << failure.Description();
    }
}

// Tables of sizes around the number of rows the copy inserts at once: every
// row arrives once, in the file's order, with its own values (a text cell is
// the reader's buffer, overwritten by the next row), and COUNT of a column
// with NULLs counts the others.
TEST_F(AccessFileTest, CopiesEveryRowInOrderWhateverTheTableSize) {
    // Sizes on both sides of 64 and 128, plus a single row and a larger table.
    const int sizes[] = {1, 63, 64, 65, 129, 300};
    JetWriter writer;
    // i % 7 trailing blanks per name, so blanks at the end must survive the read.
    const auto name = [](int i) { return "Name " + std::to_string(i) + std::string(i % 7, ' '); };
    // Each long note is a distinct length and letter, so a row showing another row's note is
    // caught.
    const auto notes = [](int i) { return std::string(3000 + i, static_cast<char>('a' + i % 26)); };
    for (const int size : sizes) {
        const int table =
            writer.AddTable("T" + std::to_string(size), {{"ID", JetColumnType::Long},
                                                         {"Name", JetColumnType::Text, 40},
                                                         {"Notes", JetColumnType::Memo}});
        for (int i = 0; i < size; ++i)
            writer.AddRow(table,
                          {JetValue::Integer(i), i % 3 ? JetValue::Text(name(i)) : JetValue(),
                           i % 50 == 7 ? JetValue::Text(notes(i)) : JetValue::Text("")});
    }
    writer.Save((folder / "sizes.mdb").string());
    for (const int size : sizes) {
        const std::string table = "T" + std::to_string(size);
        SCOPED_TRACE(table);
        const auto rows = Rows("sizes.mdb", "SELECT ID, Name, Notes FROM " + table);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            SCOPED_TRACE(i);
            const auto& row = rows[static_cast<std::size_t>(i)];
            EXPECT_EQ(row[0].lVal, i);
            if (i % 3)
                EXPECT_EQ(Text(row[1]), name(i));
            else
                EXPECT_EQ(row[1].vt, VT_NULL);
            EXPECT_EQ(Text(row[2]), i % 50 == 7 ? notes(i) : "");
        }
        // The NULL names are those at multiples of 3, which number (size + 2) / 3; for 64 rows
        // that is 22, so COUNT(Name) must be 42.
        EXPECT_EQ(Count("sizes.mdb", "SELECT COUNT(Name) FROM " + table), size - (size + 2) / 3);
    }
}

TEST_F(AccessFileTest, ATableCutShortIsAnErrorNotAShortTable) {
    JetWriter writer;
    const int table =
        writer.AddTable("Big", {{"ID", JetColumnType::Long}, {"Text", JetColumnType::Text, 200}});
    // 3000 rows of 150-character text spread over many data pages.
    for (int i = 0; i < 3000; ++i)
        writer.AddRow(table, {JetValue::Integer(i), JetValue::Text(std::string(150, 'x'))});
    const fs::path whole = folder / "whole.mdb";
    writer.Save(whole.string());
    ASSERT_EQ(Count("whole.mdb", "SELECT COUNT(*) FROM Big"), 3000);

    // A data page lost in the middle (zeroed, as a bad sector reads): the
    // catalogue is whole, the table is not.
    fs::copy_file(whole, folder / "holed.mdb");
    {
        std::fstream file(folder / "holed.mdb", std::ios::in | std::ios::out | std::ios::binary);
        // Zeroes the eleventh page, pages being 4096 bytes.
        file.seekp(10 * 4096);
        const std::string zeros(4096, '\0');
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    // Cut short: here the catalogue pages at the end of the file go first.
    fs::copy_file(whole, folder / "cut.mdb");
    // Removes the last four pages of the file.
    fs::resize_file(folder / "cut.mdb", fs::file_size(whole) - 4 * 4096);
    const std::pair<const char*, const char*> cases[] = {
        {"holed.mdb", "table Big declares 3000 rows, 2988 could be read"},
        {"cut.mdb", "cannot be read"},
    };
    for (const auto& [file, error] : cases) {
        SCOPED_TRACE(file);
        AdoConnection connection;
        try {
            Open(connection, file);
            AdoRecordset records;
            records.Open("SELECT COUNT(*) FROM Big", connection, adOpenStatic);
            // Reaching this line means the damage went unnoticed and a count was returned.
            ADD_FAILURE() << "a damaged table was read as " << records.Field(0).Value().lVal
                          << " rows";
        } catch (const AdoComError& failure) {
            EXPECT_NE(failure.Description().find(error), std::string::npos)
                << failure.Description();
        }
    }
}

// Decimal values: one that fits a DECIMAL, one with more digits than it
// holds, which reads as an overflow of that field as on the ODBC path, not
// as NULL. (The writer has no Decimal columns: a Binary column of 17-byte
// values is turned into one in the definition.)
TEST_F(AccessFileTest, ADecimalThatDoesNotFitIsAnOverflowNotNull) {
    JetWriter writer;
    const int table = writer.AddTable(
        "Amount", {{"ID", JetColumnType::Long}, {"Value", JetColumnType::Binary, 17}});
    // Byte 0 holds the sign. The high word sits at bytes 1 to 4 and the low word at 13 to 16, each
    // least significant byte first; bytes 5 to 12 stay zero.
    const auto decimal = [](bool negative, std::uint32_t high, std::uint32_t low) {
        // Sign byte, then four 32-bit words, the most significant first.
        std::string bytes(17, '\0');
        bytes[0] = negative ? '\x80' : '\0';
        for (int i = 0; i < 4; ++i) {
            bytes[1 + static_cast<std::size_t>(i)] = static_cast<char>(high >> (8 * i));
            bytes[13 + static_cast<std::size_t>(i)] = static_cast<char>(low >> (8 * i));
        }
        return JetValue::Bytes(bytes);
    };
    writer.AddRow(table, {JetValue::Integer(1), decimal(true, 0, 1234567)});
    // A nonzero top word puts the value beyond the 96 bits of a DECIMAL's magnitude.
    writer.AddRow(table, {JetValue::Integer(2), decimal(false, 0xFFFFFFFF, 5)});
    const fs::path path = folder / "amounts.mdb";
    writer.Save(path.string());
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The Binary column's entry in the table definition (Jet 4: entries of
    // 25 bytes from offset 63, the type first).
    std::size_t patched = 0;
    // Only pages whose first byte is 0x02 and whose column count at offset 45 is 2 are considered,
    // which picks out the Amount table's definition.
    for (std::size_t page = 3; page < bytes.size() / 4096; ++page) {
        const std::size_t tdef = page * 4096;
        if (bytes[tdef] != 0x02 || bytes[tdef + 45] != 2)
            continue;
        for (std::size_t c = 0; c < 2; ++c)
            if (bytes[tdef + 63 + 25 * c] == 0x09) {
                bytes[tdef + 63 + 25 * c] = 0x10;
                bytes[tdef + 63 + 25 * c + 12] = 2; // two decimal places
                ++patched;
            }
    }
    // Exactly one entry must change; anything else means the layout assumed above does not hold.
    ASSERT_EQ(patched, 1u);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    AdoConnection connection;
    Open(connection, "amounts.mdb");
    AdoRecordset records;
    records.Open("SELECT Value FROM Amount ORDER BY ID", connection, adOpenStatic);
    ASSERT_EQ(records.RecordCount(), 2);
    const AdoVariant fits = records.Field(0).Value();
    ASSERT_EQ(fits.vt, VT_DECIMAL);
    EXPECT_EQ(fits.decVal.sign, ADO_DECIMAL_NEG);
    EXPECT_EQ(fits.decVal.lo64, 1234567u);
    // With scale 2 the magnitude 1234567 and the negative sign read as -12345.67.
    EXPECT_EQ(fits.decVal.scale, 2);
    records.MoveNext();
    // The overflow shows in the field's Status, and Value throws instead of returning NULL.
    EXPECT_EQ(records.Field(0).Status(), adFieldDataOverflow);
    EXPECT_THROW(records.Field(0).Value(), AdoComError);
}

// A file's bytes, to damage one structure of it.
struct FileBytes {
    std::string data;
    static constexpr std::size_t kPage = 4096;

    // Reads size bytes, least significant first. data.at throws out_of_range past the end instead
    // of reading beyond the buffer.
    std::uint32_t Get(std::size_t at, int size) const {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value =
                (value << 8) | static_cast<std::uint8_t>(data.at(at + static_cast<std::size_t>(i)));
        return value;
    }
    // Writes value as size bytes, least significant first.
    void Put(std::size_t at, int size, std::uint32_t value) {
        for (int i = 0; i < size; ++i)
            data.at(at + static_cast<std::size_t>(i)) = static_cast<char>(value >> (8 * i));
    }
    std::size_t Pages() const { return data.size() / kPage; }
    std::uint8_t Type(std::size_t page) const {
        return static_cast<std::uint8_t>(data[page * kPage]);
    }
    // Where row `row` of `page` starts (its slot, flags removed).
    std::size_t Row(std::size_t page, std::size_t row) const {
        // Slots of 2 bytes start at offset 14. The low 13 bits are the row's offset within the
        // page, and the bits above are flags; for example, 0x4123 gives 0x0123.
        return page * kPage + (Get(page * kPage + 14 + 2 * row, 2) & 0x1FFF);
    }
    // The first long-value page.
    std::size_t LongValuePage() const {
        // Scans from page 1; 0 means no page was found.
        for (std::size_t p = 1; p < Pages(); ++p)
            if (Type(p) == 0x01 && data.compare(p * kPage + 4, 4, "LVAL") == 0)
                return p;
        return 0;
    }
    // The first data page of the table whose definition is on `definition`.
    std::size_t DataPage(std::uint32_t definition) const {
        // Bytes 4 to 7 of a data page hold the page of its table's definition.
        for (std::size_t p = 1; p < Pages(); ++p)
            if (Type(p) == 0x01 && Get(p * kPage + 4, 4) == definition)
                return p;
        return 0;
    }
};

// One structure of a file damaged at a time: every case is a clean failure
// that names the file and what is wrong, never a crash, a hang or a read
// outside a buffer (the sanitizer build checks the last).
TEST_F(AccessFileTest, ADamagedStructureIsReportedNotFollowed) {
    std::string memo;
    // More than 30000 bytes, so the memo runs over several long-value pages.
    while (memo.size() < 30000)
        memo += "Ein langer Vermerk über mehrere Seiten. ";
    JetWriter writer;
    const int table = writer.AddTable("Pupil", {{"ID", JetColumnType::Long},
                                                {"Name", JetColumnType::Text, 40},
                                                {"Notes", JetColumnType::Memo}});
    for (int i = 0; i < 40; ++i)
        writer.AddRow(table, {JetValue::Integer(i), JetValue::Text("Name " + std::to_string(i)),
                              JetValue::Text(i == 3 ? memo : "kurz")});
    writer.Save((folder / "whole.mdb").string());
    ASSERT_EQ(Count("whole.mdb", "SELECT COUNT(*) FROM Pupil"), 40);
    const auto ids = Rows("whole.mdb", "SELECT Id FROM MSysObjects WHERE Name = 'Pupil'");
    ASSERT_EQ(ids.size(), 1u);
    // The catalogue's Id of Pupil serves as the page number of its definition.
    const auto definition = static_cast<std::uint32_t>(ids[0][0].lVal);
    FileBytes whole;
    {
        std::ifstream in(folder / "whole.mdb", std::ios::binary);
        whole.data.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t tdef = definition * FileBytes::kPage;
    // Offset 55 of the definition holds the usage map's reference, with its page in the bits above
    // the low byte and its row in the low byte.
    const std::uint32_t map = whole.Get(tdef + 55, 4);
    const std::size_t data = whole.DataPage(definition);
    const std::size_t lval = whole.LongValuePage();
    ASSERT_NE(data, 0u);
    ASSERT_NE(lval, 0u);

    struct Case {
        const char* name;
        std::function<void(FileBytes&)> damage;
        const char* error;
    };
    // Each case damages its own copy of the whole file and gives a piece of the text the error
    // must contain.
    const Case cases[] = {
        {"usage map row emptied",
         [&](FileBytes& f) {
             // The map row ends where it starts.
             const std::size_t slots = (map >> 8) * FileBytes::kPage + 14;
             const std::size_t row = map & 0xFF;
             // Rows lie back to back toward the page start, so giving this row the previous row's
             // start, or 4096 for row 0, leaves it zero bytes long.
             f.Put(slots + 2 * row, 2, row == 0 ? 4096 : f.Get(slots + 2 * row - 2, 2));
         },
         "usage map at page"},
        {"usage map page zeroed",
         [&](FileBytes& f) { f.data.replace((map >> 8) * FileBytes::kPage, 4096, 4096, '\0'); },
         "usage map at page"},
        {"usage map of an unknown kind",
         [&](FileBytes& f) { f.data[f.Row(map >> 8, map & 0xFF)] = 7; }, "is malformed"},
        {"usage map starting far beyond the file",
         [&](FileBytes& f) { f.Put(f.Row(map >> 8, map & 0xFF) + 1, 4, 0xFFFFFF00); },
         "names page 4294967040"},
        {"usage map pointing nowhere", [&](FileBytes& f) { f.Put(tdef + 55, 4, 0x7FFFFF00); },
         "cannot be read, the file has"},
        {"row offset outside the page", [&](FileBytes& f) { f.Put(data * 4096 + 14, 2, 0x1FFF); },
         "lies outside the page"},
        {"row count larger than the page",
         [&](FileBytes& f) { f.Put(data * 4096 + 12, 2, 0xFFFF); },
         "declares 65535 rows, more than it holds"},
        {"moved row pointing beyond the file",
         [&](FileBytes& f) {
             const std::size_t slot = data * 4096 + 14;
             // Writes a reference far beyond the file at row 0's start, and the 0x4000 flag in its
             // slot marks the row as moved there.
             f.Put(f.Row(data, 0), 4, 0x7FFFFF00);
             f.Put(slot, 2, f.Get(slot, 2) | 0x4000);
         },
         "cannot be read, the file has"},
        {"long-value chain in a loop",
         [&](FileBytes& f) {
             // Every link of the memo's chain points to itself.
             for (std::size_t p = lval; p < f.Pages(); ++p)
                 if (f.Type(p) == 0x01 && f.data.compare(p * 4096 + 4, 4, "LVAL") == 0)
                     f.Put(f.Row(p, 0), 4, static_cast<std::uint32_t>(p << 8));
         },
         "runs in a loop"},
        {"every memo pointing at one long value",
         [&](FileBytes& f) {
             // The chained memo's 12-byte reference copied over the inline
             // ones ("kurz"): each row would give the same 60 KB again. A
             // row ends with the offsets of Name, Notes and the end of the
             // data, the column count and the null mask.
             std::vector<std::size_t> headers;
             // Offset 12 of a data page holds its row count.
             for (std::size_t r = 0; r < f.Get(data * 4096 + 12, 2); ++r) {
                 // Row r ends where row r - 1 begins, and row 0 ends at the page end.
                 const std::size_t end = r == 0 ? (data + 1) * 4096 : f.Row(data, r - 1);
                 // end - 7 lands on the Notes offset in the row's trailer, so each header is where
                 // that row's memo reference starts.
                 headers.push_back(f.Row(data, r) + f.Get(end - 7, 2));
             }
             std::string chained;
             for (std::size_t at : headers)
                 if ((f.Get(at, 4) & 0xC0000000) == 0)
                     chained = f.data.substr(at, 12);
             ASSERT_EQ(chained.size(), 12u);
             for (std::size_t at : headers)
                 f.data.replace(at, 12, chained);
         },
         "point at the same data again and again"},
        {"definition pages in a loop",
         [&](FileBytes& f) {
             // The definition's next-page field now points back at the definition itself.
             f.Put(tdef + 4, 4, definition);
             f.Put(tdef + 51, 4, 0x00100000); // index entries reach far beyond the page
         },
         "run in a loop"},
        {"absurd column count", [&](FileBytes& f) { f.Put(tdef + 45, 2, 0xFFFF); },
         "its definition ends early"},
        {"no columns", [&](FileBytes& f) { f.Put(tdef + 45, 2, 0); }, "has no columns"},
        {"fixed column beyond any row", [&](FileBytes& f) { f.Put(tdef + 63 + 21, 2, 4094); },
         "does not fit its type or a page"},
        {"fixed column beyond its row", [&](FileBytes& f) { f.Put(tdef + 63 + 21, 2, 300); },
         "lies outside it"},
        {"Long column of one byte", [&](FileBytes& f) { f.Put(tdef + 63 + 23, 2, 1); },
         "does not fit its type"},
        {"NUL in a table's name in the catalogue",
         [&](FileBytes& f) {
             // The table's name as it is stored, two bytes per character.
             const std::string name("P\0u\0p\0i\0l\0", 10);
             // Definition page 2 owns the catalogue, so its first data page holds the table names.
             const std::size_t catalogue = f.DataPage(2);
             const std::size_t at = f.data.find(name, catalogue * 4096);
             ASSERT_LT(at, (catalogue + 1) * 4096);
             // Clears the other byte of 'u', making that character zero.
             f.data[at + 2] = '\0';
         },
         "its catalogue holds a name with a NUL character"},
        {"catalogue page zeroed",
         [&](FileBytes& f) { f.data.replace(2 * FileBytes::kPage, 4096, 4096, '\0'); },
         "page 2 holds no table definition"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an undamaged copy, so only one structure is broken at a time.
        FileBytes damaged = whole;
        c.damage(damaged);
        const std::string file = "damaged" + std::to_string(round++) + ".mdb";
        {
            std::ofstream out(folder / file, std::ios::binary);
            out.write(damaged.data.data(), static_cast<std::streamsize>(damaged.data.size()));
        }
        try {
            AdoConnection connection;
            Open(connection, file);
            AdoRecordset records;
            records.Open("SELECT * FROM Pupil", connection, adOpenStatic);
            ADD_FAILURE() << "read " << records.RecordCount() << " rows of a damaged file";
        } catch (const AdoComError& failure) {
            // The description must carry the full path of the file and say that it is damaged, not
            // merely fail.
            EXPECT_NE(failure.Description().find("The file '" + (folder / file).string() +
                                                 "' is damaged: "),
                      std::string::npos)
                << failure.Description();
            EXPECT_NE(failure.Description().find(c.error), std::string::npos)
                << failure.Description();
        }
    }
}

} // namespace
