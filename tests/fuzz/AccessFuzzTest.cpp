// AccessFuzzTest: damaged Access files. Files the Jet writer makes (and,
// when QVX_ACCESS_TESTDATA names them, copies of real files) are damaged
// the ways disks and copies damage them: bits flipped, pages zeroed, filled
// with noise or copied over others, files cut short, and the structures a
// reader follows aimed at (row counts and row offsets of data pages, counts,
// next-page and usage-map pointers of table definitions, usage maps,
// long-value references in rows and the links of their chains). Every table of every damaged file
// is read; each read must end, either with rows that agree with each other or with an error that
// names the file. The sanitizer build catches reads outside a buffer.
#include "AdoComError.h"
#include "AdoConnection.h"
#include "AdoRecordset.h"
#include "AdoText.h"
#include "JetWriter.h"
#include "Mutator.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Damages the bytes of a Jet file, one to three faults per round.
class JetDamage {
public:
    explicit JetDamage(std::uint32_t seed) : random_(seed) {}

    std::string Next(const std::string& original) {
        std::string file = original;
        page_ = static_cast<std::uint8_t>(file[0x14]) == 0 ? 2048 : 4096;
        const int faults = 1 + static_cast<int>(Pick(3));
        for (int i = 0; i < faults && file.size() >= page_; ++i)
            Damage(file);
        return file;
    }

private:
    std::size_t Pick(std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    std::uint32_t Value() {
        static const std::uint32_t special[] = {
            0,      1,       2,          0xFF,       0x100,      0x1FFF,     0x4000,    0x8000,
            0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00FFFFFF, 0x40000000};
        return Pick(2) ? special[Pick(std::size(special))] : static_cast<std::uint32_t>(random_());
    }
    static std::uint32_t Get(const std::string& f, std::size_t at, int size) {
        if (at + static_cast<std::size_t>(size) > f.size())
            return 0;
        std::uint32_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(f[at + static_cast<std::size_t>(i)]);
        return v;
    }
    static void Put(std::string& f, std::size_t at, int size, std::uint32_t v) {
        for (int i = 0; i < size && at + static_cast<std::size_t>(i) < f.size(); ++i)
            f[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
    // A page of type `type` (LVAL pages when lval), or 0 when there is none.
    std::size_t PageOf(const std::string& f, std::uint8_t type, bool lval = false) {
        std::vector<std::size_t> pages;
        for (std::size_t p = 1; p < f.size() / page_; ++p)
            if (static_cast<std::uint8_t>(f[p * page_]) == type &&
                (type != 0x01 || (f.compare(p * page_ + 4, 4, "LVAL") == 0) == lval))
                pages.push_back(p);
        return pages.empty() ? 0 : pages[Pick(pages.size())];
    }

    void Damage(std::string& f) {
        const bool jet4 = page_ == 4096;
        const std::size_t pages = f.size() / page_;
        const std::size_t rowCount = jet4 ? 12 : 8;
        const std::size_t somePage = 1 + Pick(pages - 1);
        switch (Pick(13)) {
        case 0: // a bit flipped
            f[Pick(f.size())] ^= static_cast<char>(1u << Pick(8));
            break;
        case 1: // a page zeroed, as a bad sector reads
            f.replace(somePage * page_, page_, page_, '\0');
            break;
        case 2: // a page of noise
            for (std::size_t i = 0; i < page_; ++i)
                f[somePage * page_ + i] = static_cast<char>(random_());
            break;
        case 3: // a page copied over another
            f.replace(somePage * page_, page_, f, (1 + Pick(pages - 1)) * page_, page_);
            break;
        case 4: // cut short, on a page boundary or not
            f.resize(Pick(2) ? somePage * page_ : Pick(f.size()));
            break;
        case 5:   // a data page's row count
        case 6: { // a data page's row offset, flags included
            const std::size_t p = PageOf(f, 0x01, Pick(4) == 0);
            if (p == 0)
                break;
            const std::size_t rows = Get(f, p * page_ + rowCount, 2);
            if (Pick(2) == 0 || rows == 0)
                Put(f, p * page_ + rowCount, 2, Value());
            else
                Put(f, p * page_ + rowCount + 2 + 2 * Pick(rows), 2,
                    Pick(2) ? Value() : Get(f, p * page_ + rowCount + 2, 2) ^ 0x4000);
            break;
        }
        case 7: { // a table definition's counts, next page or usage-map pointers
            const std::size_t p = PageOf(f, 0x02);
            if (p == 0)
                break;
            static const std::size_t jet4Fields[] = {4, 16, 43, 45, 47, 51, 55, 59};
            static const std::size_t jet3Fields[] = {4, 12, 23, 25, 27, 31, 35, 39};
            const std::size_t at = (jet4 ? jet4Fields : jet3Fields)[Pick(8)];
            Put(f, p * page_ + at, at == 4 || at >= 47 || at <= 16 ? 4 : 2,
                Pick(3) ? Value() : static_cast<std::uint32_t>((Pick(pages) << 8) | Pick(4)));
            break;
        }
        case 8: { // a column entry of a table definition
            const std::size_t p = PageOf(f, 0x02);
            if (p == 0)
                break;
            const std::size_t entries = jet4 ? 63 : 43;
            const std::size_t entry = jet4 ? 25 : 18;
            Put(f, p * page_ + entries + Pick(8) * entry + Pick(entry), 2, Value());
            break;
        }
        case 9: { // a long-value row's link to the next
            const std::size_t p = PageOf(f, 0x01, true);
            if (p == 0)
                break;
            const std::size_t rows = Get(f, p * page_ + rowCount, 2);
            const std::size_t row = Pick(std::max<std::size_t>(rows, 1));
            if (rowCount + 4 + 2 * row > page_)
                break;
            const std::size_t start = Get(f, p * page_ + rowCount + 2 + 2 * row, 2) & 0x1FFF;
            if (start + 4 <= page_)
                Put(f, p * page_ + start, 4,
                    Pick(2) ? static_cast<std::uint32_t>((p << 8) | row)
                            : static_cast<std::uint32_t>((Pick(pages + 2) << 8) | Pick(3)));
            break;
        }
        case 10: { // a usage map: its row emptied, its kind or its bits changed
            const std::size_t definition = PageOf(f, 0x02);
            if (definition == 0)
                break;
            const std::uint32_t pointer = Get(f, definition * page_ + (jet4 ? 55 : 35), 4);
            const std::size_t p = pointer >> 8;
            const std::size_t row = pointer & 0xFF;
            if (p == 0 || p >= pages)
                break;
            const std::size_t slot = p * page_ + rowCount + 2 + 2 * row;
            if (slot + 2 > (p + 1) * page_)
                break;
            const std::size_t start = p * page_ + (Get(f, slot, 2) & 0x1FFF);
            switch (Pick(3)) {
            case 0:
                Put(f, slot, 2, row == 0 ? page_ : Get(f, slot - 2, 2));
                break;
            case 1:
                Put(f, start, 1, static_cast<std::uint32_t>(Pick(4)));
                break;
            default:
                Put(f, start + 1 + Pick(16), 4, Value());
                break;
            }
            break;
        }
        case 11: { // a word inside a row: lengths, flags and pointers of long values
            const std::size_t p = PageOf(f, 0x01);
            if (p == 0)
                break;
            const std::size_t rows = Get(f, p * page_ + rowCount, 2);
            if (rows == 0 || rowCount + 2 + 2 * rows > page_)
                break;
            const std::size_t row = Pick(rows);
            const std::size_t start = Get(f, p * page_ + rowCount + 2 + 2 * row, 2) & 0x1FFF;
            const std::size_t end =
                row == 0 ? page_ : Get(f, p * page_ + rowCount + 2 * row, 2) & 0x1FFF;
            if (start + 4 > end || end > page_)
                break;
            const std::size_t lval = PageOf(f, 0x01, true);
            Put(f, p * page_ + start + Pick(end - start - 3), 4,
                Pick(2) || lval == 0 ? Value() : static_cast<std::uint32_t>((lval << 8) | Pick(4)));
            break;
        }
        default: { // a usage-map page's bits
            const std::size_t p = PageOf(f, 0x05);
            if (p != 0)
                Put(f, p * page_ + 4 + Pick(page_ - 8), 4, Value());
            break;
        }
        }
    }

    std::mt19937 random_;
    std::size_t page_ = 4096;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a damaged file under the same name each round; its modification
// time is the round, so that the reader's cache of the file never serves
// the previous round's copy.
void WriteRound(const fs::path& path, const std::string& bytes, int round) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const timespec times[2] = {{1700000000, 0}, {1700000000 + round, round}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::string ConnectionString(const fs::path& file, const std::string& password) {
    return "Driver={Microsoft Access Driver (*.mdb)};Dbq=" + file.string() +
           ";Uid=Admin;Pwd=" + password + ";";
}

// What the reads of a run came to: tables read whole, failures.
struct Outcomes {
    int read = 0;
    int failed = 0;
};

// Reads every table of the damaged file. A failure of the file itself must
// name it; a table that reads must count as many rows as it gives.
void ReadEverything(const fs::path& file, const std::string& password,
                    std::vector<std::string> tables, Outcomes& outcomes) {
    const auto check = [&](const AdoComError& error) {
        ++outcomes.failed;
        const std::string& text = error.Description();
        // A lost catalogue row leaves a table out; that is the statement's error.
        if (text.rfind("[42S02]", 0) == 0)
            return;
        EXPECT_NE(text.find("'" + file.string() + "'"), std::string::npos) << text;
    };
    AdoConnection connection;
    try {
        connection.Open(ConnectionString(file, password));
    } catch (const AdoComError& error) {
        check(error);
        return;
    }
    if (tables.empty()) {
        try {
            AdoRecordset names;
            names.Open("SELECT Name FROM MSysObjects WHERE Type = 1", connection, adOpenStatic);
            for (; !names.IsEOF(); names.MoveNext())
                tables.push_back(AdoText::Utf16ToUtf8(names.Field(0).Value().bstrVal));
        } catch (const AdoComError& error) {
            check(error);
            return;
        }
    }
    for (const std::string& table : tables) {
        std::string quoted = "[" + table + "]";
        if (table.find_first_of("[]") != std::string::npos)
            continue;
        try {
            AdoRecordset rows;
            rows.Open("SELECT * FROM " + quoted, connection, adOpenStatic);
            long seen = 0;
            for (; !rows.IsEOF(); rows.MoveNext(), ++seen)
                for (long f = 0; f < rows.FieldCount(); ++f)
                    if (rows.Field(f).Status() == adFieldOK)
                        rows.Field(f).Value();
            EXPECT_EQ(seen, rows.RecordCount());
            AdoRecordset count;
            count.Open("SELECT COUNT(*) FROM " + quoted, connection, adOpenStatic);
            EXPECT_EQ(count.Field(0).Value().lVal, seen) << table;
            ++outcomes.read;
        } catch (const AdoComError& error) {
            check(error);
        }
    }
}

// Files of the Jet writer: every column type, long values inline, in one
// row and in chains, a table over many data pages, a password.
std::vector<std::string> WriterSeeds(const fs::path& folder) {
    std::vector<std::string> seeds;
    for (int variant = 0; variant < 2; ++variant) {
        JetWriter writer(variant ? "Geheim" : "");
        const int pupils = writer.AddTable("Pupil", {{"ID", JetColumnType::Long},
                                                     {"Name", JetColumnType::Text, 40},
                                                     {"Notes", JetColumnType::Memo},
                                                     {"Photo", JetColumnType::Ole},
                                                     {"Born", JetColumnType::DateTime},
                                                     {"Active", JetColumnType::Boolean},
                                                     {"Fee", JetColumnType::Currency},
                                                     {"Grade", JetColumnType::Byte},
                                                     {"Year", JetColumnType::Integer},
                                                     {"Weight", JetColumnType::Single},
                                                     {"Score", JetColumnType::Double},
                                                     {"Code", JetColumnType::Binary, 8}});
        for (int i = 0; i < 12; ++i) {
            const std::string notes(static_cast<std::size_t>(i * i * 150), 'n');
            writer.AddRow(pupils,
                          {JetValue::Integer(i), JetValue::Text("Schüler " + std::to_string(i)),
                           i % 3 ? JetValue::Text(notes) : JetValue(),
                           JetValue::Bytes(std::string(static_cast<std::size_t>(i * 700), 'p')),
                           JetValue::Date(40000 + i), JetValue::Boolean(i % 2 == 0),
                           JetValue::Currency(i * 12345), JetValue::Integer(i),
                           JetValue::Integer(2000 + i), JetValue::Real(i / 4.0),
                           JetValue::Real(i / 3.0), JetValue::Bytes("\x01\x02")});
        }
        const int marks = writer.AddTable(
            "Mark", {{"Pupil", JetColumnType::Long}, {"Code", JetColumnType::Text, 200}});
        for (int i = 0; i < (variant ? 600 : 150); ++i)
            writer.AddRow(marks,
                          {JetValue::Integer(i % 12),
                           JetValue::Text(std::string(static_cast<std::size_t>(i % 190), 'A'))});
        const fs::path path = folder / ("seed" + std::to_string(variant) + ".mdb");
        writer.Save(path.string());
        seeds.push_back(ReadFile(path));
    }
    return seeds;
}

} // namespace

TEST(Fuzz, accessReader) {
    TempFolder temp;
    const fs::path folder = temp.path();
    const std::vector<std::string> seeds = WriterSeeds(folder);
    JetDamage damage(Mutator::seed(5150));
    const fs::path file = folder / "damaged.mdb";
    const int rounds = Mutator::iterations(200);
    Outcomes outcomes;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::size_t seed = static_cast<std::size_t>(round) % seeds.size();
        WriteRound(file, damage.Next(seeds[seed]), round);
        ReadEverything(file, seed ? "Geheim" : "", {"Pupil", "Mark", "MSysObjects"}, outcomes);
    }
    // The damage reaches the structures: some reads fail, others get through.
    EXPECT_GT(outcomes.failed, rounds / 10);
    EXPECT_GT(outcomes.read, rounds / 10);
    std::printf("%d tables read, %d reads failed\n", outcomes.read, outcomes.failed);
}

// Copies of the real files (the originals are only read).
TEST(Fuzz, accessReaderOnRealFiles) {
    const char* data = std::getenv("QVX_ACCESS_TESTDATA");
    if (!data || !fs::is_directory(data))
        GTEST_SKIP() << "QVX_ACCESS_TESTDATA does not name the folder of real Access files";
    TempFolder temp;
    const fs::path folder = temp.path();
    std::vector<std::pair<std::string, std::string>> seeds; // bytes, password
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().extension() == ".mdb" && fs::file_size(entry.path()) < 1000000)
            seeds.emplace_back(ReadFile(entry.path()), entry.path().filename().string().find(
                                                           "with-password") != std::string::npos
                                                           ? "password"
                                                           : "");
    ASSERT_FALSE(seeds.empty());
    JetDamage damage(Mutator::seed(1997));
    const fs::path file = folder / "damaged.mdb";
    const int rounds = Mutator::iterations(80);
    Outcomes outcomes;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto& [bytes, password] = seeds[static_cast<std::size_t>(round) % seeds.size()];
        WriteRound(file, damage.Next(bytes), round);
        ReadEverything(file, password, {}, outcomes);
    }
    EXPECT_GT(outcomes.failed, rounds / 10);
    EXPECT_GT(outcomes.read, rounds / 10);
    std::printf("%d tables read, %d reads failed\n", outcomes.read, outcomes.failed);
}
