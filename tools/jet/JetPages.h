// The pages of a Jet 4 file under construction, and rows placed on them.
//
// JetPageFile hands out zero-filled 4 KB pages in file order. JetRowPages
// fills the data pages (or LVAL pages) of one owner: rows are stored from
// the end of a page towards its header, the page's row table lists their
// offsets, and a row is addressed by its page number shifted left by 8 plus
// its index on the page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JetPageFile {
public:
    //! A new page of `type` (first byte) at the end of the file; returns its
    //! number. Pointers from Page() stay valid only until the next Allocate.
    std::uint32_t Allocate(std::uint8_t type);
    std::uint8_t* Page(std::uint32_t number) { return bytes.data() + number * kPageSize; }
    std::uint32_t PageCount() const { return static_cast<std::uint32_t>(bytes.size() / kPageSize); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes; }

    static constexpr std::size_t kPageSize = 4096;

private:
    std::vector<std::uint8_t> bytes;
};

class JetRowPages {
public:
    //! Rows of the table whose definition is on page `owner`.
    JetRowPages(JetPageFile& file, std::uint32_t owner);
    //! Rows of long values: the pages carry "LVAL" in place of the owner.
    static JetRowPages LongValues(JetPageFile& file);

    //! Stores a row (at most kMaxRow bytes) and returns its row pointer.
    std::uint32_t Add(const std::string& row);
    //! The pages holding rows, in file order.
    const std::vector<std::uint32_t>& Pages() const { return pages; }
    std::uint32_t Rows() const { return rows; }

    static constexpr std::size_t kHeaderSize = 14;
    static constexpr std::size_t kMaxRow = JetPageFile::kPageSize - kHeaderSize - 2;
    //! A row pointer holds the row's index in one byte.
    static constexpr int kMaxRowsPerPage = 255;

private:
    JetRowPages(JetPageFile& file, const std::uint8_t tag[4]);

    JetPageFile& file;
    std::uint8_t tag[4];
    std::vector<std::uint32_t> pages;
    std::uint32_t rows = 0;
    int pageRows = 0;
    std::size_t freeEnd = 0; //!< where the lowest row on the current page starts
};
