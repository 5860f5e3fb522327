// AccessJet: the tables of a Jet 3 or Jet 4 (.mdb) file, read page by page.
//
// AccessFile reads the catalogue and AccessTableCopy the tables a statement
// names through this reader. Nothing taken from the file is trusted: page
// numbers are checked against the file's size, row counts and row offsets
// against their page, a table definition against the pages it spans, usage
// maps against their row, column offsets and sizes against the row and the
// definition, long-value chains against loops and their declared length,
// and the rows a table gives against the count its definition declares. A
// check that fails raises AccessFailure (HY000) "The file 'PATH' is damaged:
// ...", saying what is wrong and where. Memory and time stay in proportion
// to the file: no count or size read from it allocates more than the file
// holds, and the rows and long values a table reaches through pointers may
// not add up to more bytes than the file has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AccessJet {

//! Column types as a table definition stores them.
enum ColumnType : int {
    kBoolean = 0x01,
    kByte = 0x02,
    kShort = 0x03,
    kLong = 0x04,
    kCurrency = 0x05,
    kSingle = 0x06,
    kDouble = 0x07,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0A,
    kOle = 0x0B,
    kMemo = 0x0C,
    kGuid = 0x0F,
    kNumeric = 0x10,
};

struct Column {
    std::string name; //!< UTF-8
    int type = 0;
    unsigned number = 0;      //!< bit in a row's null mask (deleted columns count)
    unsigned varIndex = 0;    //!< entry in a row's table of variable columns
    unsigned fixedOffset = 0; //!< where a fixed column starts after the column count
    unsigned size = 0;        //!< bytes of a fixed column
    bool fixed = false;
    int scale = 0; //!< decimal places of a Decimal column
};

struct Table {
    std::string name;
    std::uint32_t page = 0;     //!< the first page of the definition
    std::uint32_t rowCount = 0; //!< rows the definition declares
    bool hasVariableColumns = false;
    std::vector<Column> columns; //!< in column-number order
    std::vector<std::uint8_t> usageMap;
};

//! One value of a row: Yes/No, Byte, Integer, Long and Currency (in
//! ten-thousandths) as Integer; Single, Double and Date/Time (the OLE date)
//! as Real; Text, Memo, Replication ID ("{...}") and Decimal ("-12.3400")
//! as UTF-8 Text; Binary, OLE Object and unknown types as Bytes.
struct Cell {
    enum class Kind { Null, Integer, Real, Text, Bytes };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
};

class File {
public:
    //! Opens path: a Jet 4 file (4 KiB pages) or else Jet 3 (2 KiB pages);
    //! key is the database key of the header page, 0 when pages are stored
    //! plain. Throws AccessFailure HY000 when the file cannot be opened.
    File(std::string path, bool jet4, std::uint32_t key);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    //! The definition of the table name whose definition starts at page.
    Table ReadTable(std::uint32_t page, const std::string& name) const;

    //! Calls visit with the values of each row of table (one per column),
    //! in the order the file stores them, deleted rows left out and moved
    //! rows read where they moved to. Throws when a row cannot be read whole
    //! or, with exactCount, the table gives more or fewer rows than it
    //! declares. (Access keeps the count exact for the catalogue and user
    //! tables, not for its other system tables.) visit may keep the cells by
    //! swapping them for another vector: every cell is written afresh for
    //! each row.
    void ReadRows(const Table& table, bool exactCount,
                  const std::function<void(std::vector<Cell>&)>& visit) const;

    const std::string& Path() const { return path_; }

private:
    using Page = std::vector<std::uint8_t>;
    struct Slot;
    struct Field;

    [[noreturn]] void Damaged(const std::string& what) const;
    void ReadPage(std::uint32_t number, Page& page, const std::string& what) const;
    bool FindSlot(const Page& page, unsigned row, Slot& slot) const;
    std::vector<std::uint32_t> MappedPages(const Table& table) const;
    void CrackRow(const Table& table, const std::uint8_t* row, std::size_t length,
                  std::vector<Field>& fields) const;
    void Decode(const Table& table, const Column& column, const Field& field, Cell& cell,
                std::uint64_t& budget) const;
    void ReadLongValue(const Table& table, const std::uint8_t* header, std::size_t size,
                       std::string& out, std::uint64_t& budget) const;
    void Spend(const Table& table, std::uint64_t& budget, std::size_t bytes) const;
    void DecodeText(const std::uint8_t* bytes, std::size_t size, std::string& out) const;

    std::string path_;
    int fd_ = -1;
    bool jet4_ = true;
    std::uint32_t key_ = 0;
    std::size_t pageSize_ = 4096;
    std::size_t rowCountOffset_ = 12;
    std::uint32_t pageCount_ = 0;
    std::uint64_t fileSize_ = 0;
};

//! The stream cipher of the header page and of encoded pages: XORs data
//! with the key stream of key.
void Rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length);

} // namespace AccessJet
