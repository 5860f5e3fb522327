// Where each column of a Jet 4 table lives in a row, and the row's bytes.
#include "JetRowLayout.h"

#include "JetBytes.h"

using JetBytes::Append16;

// Yes/No takes no row bytes because its value is the null-mask bit.
int JetRowLayout::FixedSizeOf(JetColumnType type) {
    switch (type) {
    case JetColumnType::Boolean:
        return 0;
    case JetColumnType::Byte:
        return 1;
    case JetColumnType::Integer:
        return 2;
    case JetColumnType::Long:
    case JetColumnType::Single:
        return 4;
    case JetColumnType::Currency:
    case JetColumnType::Double:
    case JetColumnType::DateTime:
        return 8;
    case JetColumnType::Binary:
    case JetColumnType::Text:
    case JetColumnType::Ole:
    case JetColumnType::Memo:
        break;
    }
    return -1;
}

// Fixed columns are packed in column order from offset 0; varBefore counts the variable columns
// that precede each column, fixed or not.
JetRowLayout::JetRowLayout(const std::vector<JetColumn>& columns) {
    for (const auto& column : columns) {
        Slot slot;
        slot.varBefore = varCount;
        const int size = FixedSizeOf(column.type);
        if (size < 0) {
            slot.varIndex = varCount++;
        } else {
            slot.fixedOffset = fixedSize;
            slot.size = size;
            fixedSize += size;
        }
        slots.push_back(slot);
    }
}

std::size_t JetRowLayout::RowSize(const std::vector<JetCell>& cells) const {
    // 2 bytes of count, the fixed area and one mask byte per 8 columns (9 columns take 2). The
    // variable part adds the end offset, one start per variable column and their count, plus the
    // data of present cells.
    std::size_t size = 2 + fixedSize + (slots.size() + 7) / 8;
    if (varCount > 0)
        size += 2 + 2 * varCount + 2;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].varIndex >= 0 && cells[i].present)
            size += cells[i].bytes.size();
    return size;
}

std::string JetRowLayout::Encode(const std::vector<JetCell>& cells) const {
    std::string row;
    row.reserve(RowSize(cells));
    Append16(row, slots.size());
    row.append(fixedSize, '\0');
    // A NULL fixed column stays zero-filled; size > 0 skips Yes/No, whose value goes only into the
    // mask.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].varIndex < 0 && slots[i].size > 0 && cells[i].present)
            row.replace(2 + slots[i].fixedOffset, slots[i].size, cells[i].bytes);

    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].varIndex < 0)
            continue;
        // A NULL variable column still gets a start offset, equal to the next start, so its length
        // reads as zero.
        starts.push_back(row.size());
        if (cells[i].present)
            row += cells[i].bytes;
    }
    if (varCount > 0) {
        // The offsets count from the row's first byte, including the 2-byte column count.
        Append16(row, row.size()); // end of the variable data
        for (auto it = starts.rbegin(); it != starts.rend(); ++it)
            Append16(row, *it);
        Append16(row, varCount);
    }
    // Column i sets bit i % 8 of byte i / 8; column 10, for example, is bit 2 of byte 1.
    std::string mask((slots.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (cells[i].present)
            mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
    row += mask;
    return row;
}
