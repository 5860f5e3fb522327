// The pages of a Jet 4 file under construction, and rows placed on them.
#include "JetPages.h"

#include "JetBytes.h"

#include <cstring>
#include <stdexcept>

using JetBytes::Put16;

std::uint32_t JetPageFile::Allocate(std::uint8_t type) {
    // New pages are numbered from 0 in file order, so the new number is the old count. resize may
    // reallocate, which is why earlier Page() pointers go stale.
    const auto number = PageCount();
    bytes.resize(bytes.size() + kPageSize, 0);
    std::uint8_t* page = Page(number);
    page[0] = type;
    page[1] = 0x01;
    return number;
}

JetRowPages::JetRowPages(JetPageFile& file, std::uint32_t owner) : file(file) {
    // The owner's page number, little-endian, becomes the tag copied into bytes 4 to 7 of each
    // data page.
    for (int i = 0; i < 4; ++i)
        tag[i] = static_cast<std::uint8_t>(owner >> (8 * i));
}

JetRowPages::JetRowPages(JetPageFile& file, const std::uint8_t tag[4]) : file(file) {
    std::memcpy(this->tag, tag, 4);
}

JetRowPages JetRowPages::LongValues(JetPageFile& file) {
    const std::uint8_t lval[4] = {'L', 'V', 'A', 'L'};
    return JetRowPages(file, lval);
}

std::uint32_t JetRowPages::Add(const std::string& row) {
    if (row.size() > kMaxRow)
        throw std::length_error("a row of " + std::to_string(row.size()) +
                                " bytes does not fit a page");
    // Start a new page when none exists yet, 255 rows are already there, or the gap between the
    // offset table and the lowest row can't hold one more 2-byte offset plus the row. On a fresh
    // page the limit is 4096 against 14 + 2 + row.
    const std::size_t tableEnd = kHeaderSize + 2 * pageRows;
    if (pages.empty() || pageRows == kMaxRowsPerPage || freeEnd < tableEnd + 2 + row.size()) {
        pages.push_back(file.Allocate(0x01));
        std::memcpy(file.Page(pages.back()) + 4, tag, 4);
        pageRows = 0;
        freeEnd = JetPageFile::kPageSize;
    }
    std::uint8_t* page = file.Page(pages.back());
    freeEnd -= row.size();
    std::memcpy(page + freeEnd, row.data(), row.size());
    Put16(page + kHeaderSize + 2 * pageRows, freeEnd);
    ++pageRows;
    // The row count is at byte 12; the free-space word at byte 2 is the gap left between the
    // offset table and the lowest row.
    Put16(page + 12, pageRows);
    Put16(page + 2, freeEnd - (kHeaderSize + 2 * pageRows));
    ++rows;
    // For example, the fourth row on page 5 gives 0x503.
    return pages.back() << 8 | static_cast<std::uint32_t>(pageRows - 1);
}
