// Where each column of a Jet 4 table lives in a row, and the row's bytes.
//
// A row is: the column count (2 bytes), the fixed-size columns at their
// offsets, the variable-size columns one after the other, then (only when
// the table has variable columns) the end-of-data offset, the variable
// columns' start offsets in reverse order and their count, and last the null
// mask (one bit per column, 1 = has a value; Yes/No columns keep their value
// there). Fixed columns keep their space even when NULL.
#pragma once

#include "JetCell.h"

#include <string>
#include <vector>

class JetRowLayout {
public:
    explicit JetRowLayout(const std::vector<JetColumn>& columns);

    struct Slot {
        int fixedOffset = 0; //!< from the end of the column count (fixed columns)
        int varIndex = -1;   //!< position among the variable columns; -1 when fixed
        int varBefore = 0;   //!< variable columns that come before this one
        int size = 0;        //!< stored size of a fixed column; 0 for Yes/No
    };

    const std::vector<Slot>& Slots() const { return slots; }
    int VarCount() const { return varCount; }
    int FixedSize() const { return fixedSize; }

    //! The stored size of a row of these cells.
    std::size_t RowSize(const std::vector<JetCell>& cells) const;
    //! The row's bytes; cells are in column order.
    std::string Encode(const std::vector<JetCell>& cells) const;

    //! The stored size of a fixed-size type; 0 for Yes/No, -1 for the
    //! variable-size types.
    static int FixedSizeOf(JetColumnType type);

private:
    std::vector<Slot> slots;
    int varCount = 0;
    int fixedSize = 0;
};
