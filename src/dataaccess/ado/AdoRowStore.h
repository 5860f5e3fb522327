// AdoRowStore: the rows of a result, kept on the client as compact cells.
//
// Private to the database layer and filled by the providers: the ODBC
// provider through OdbcRowReader, the Access provider from its SQLite
// statements; AdoRecordset reads it. A static recordset whose source does not
// already hold the result keeps every row here; other recordsets keep only
// the current one. Values are held as compact cells, with text (UTF-16) and
// binary data in one shared byte block, so reading a row costs no allocation
// per field once the block has grown to the size of the rows. The store knows
// nothing of where the values come from.
#pragma once

#include "AdoVariant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

//! One column of a result as its provider describes it.
struct AdoColumn {
    std::string name; //!< UTF-8
    //! The table a date column is read from (UTF-8), as the source reports
    //! it; empty for other columns and when the source does not tell.
    std::string table;
    std::uint16_t vt = VT_EMPTY; //!< VARIANT type the values are given as
    int attributes = 0;          //!< adFldLong, adFldIsNullable
    bool timeOfDay = false;      //!< a TIME column: dates are read as times
};

class AdoRowStore {
public:
    //! The columns of the next result; drops the rows.
    void SetColumns(std::vector<AdoColumn> columns);
    //! Drops the rows; the columns stay and the buffers keep their capacity.
    void ClearRows();

    //! Appends a row of NULL cells, for the Put operations to fill.
    void AppendNullRow();
    //! Takes the last row appended out again, with its text and binary data
    //! (a row that could not be read whole).
    void DropLastRow();
    //! Set one cell of the last row appended. PutInteger takes VT_UI1, VT_I2,
    //! VT_UI2, VT_I4, VT_UI4, VT_I8 or VT_UI8 (its 64 bits as they are);
    //! PutReal VT_R4, VT_R8 or VT_DATE (an OLE date).
    void PutInteger(std::size_t column, std::uint16_t vt, std::int64_t value);
    void PutReal(std::size_t column, std::uint16_t vt, double value);
    void PutBool(std::size_t column, bool value);
    void PutDecimal(std::size_t column, const AdoDecimal& value);
    //! Text given as UTF-8, kept as UTF-16.
    void PutText(std::size_t column, std::string_view utf8);
    //! Text given as count UTF-16 units.
    void PutWideText(std::size_t column, const char16_t* text, std::size_t count);
    void PutBytes(std::size_t column, const void* data, std::size_t size);
    //! A value the source holds that has no VARIANT form: reading it fails
    //! with status (adFieldDataOverflow or adFieldCantConvertValue).
    void PutUnreadable(std::size_t column, int status);
    //! A "zero" date (a zero month or day), which means no date: it reads as
    //! VT_NULL with the status adFieldIsNull.
    void PutZeroDate(std::size_t column);

    std::size_t RowCount() const { return rows_; }
    const std::vector<AdoColumn>& Columns() const { return columns_; }

    //! The value of a cell; the variant's buffers are reused.
    void ReadValue(std::size_t row, std::size_t column, AdoVariant& into) const;
    //! The text of a cell holding text (VT_BSTR), as a view of the store that
    //! stays valid until the store changes, or an empty view for a NULL cell
    //! (a zero date too); false for any other cell.
    bool TextAt(std::size_t row, std::size_t column, std::u16string_view& text) const;
    int Status(std::size_t row, std::size_t column) const;
    //! Bytes of the value: text in UTF-16 bytes, binary data, the fixed size of
    //! a number; 0 for NULL.
    long ActualSize(std::size_t row, std::size_t column) const;
    //! Up to count bytes of a text or binary value from offset; the bytes given
    //! are appended to into. Returns the number appended.
    std::size_t ReadBytes(std::size_t row, std::size_t column, std::size_t offset,
                          std::size_t count, std::vector<std::uint8_t>& into) const;

private:
    struct Cell {
        std::uint16_t vt;
        std::uint16_t status;
        union {
            std::int64_t i;
            double d;
            float f;
            bool b;
            AdoDecimal dec;
            struct {
                std::uint64_t offset;
                std::uint64_t length;
            } span;
        };
    };

    const Cell& At(std::size_t row, std::size_t column) const {
        return cells_[row * columns_.size() + column];
    }
    // The cell of column in the last row appended.
    Cell& Last(std::size_t column) { return cells_[(rows_ - 1) * columns_.size() + column]; }
    // Copies size bytes into the byte block (text on an even offset, so that
    // its UTF-16 units stay aligned) and makes cell span them.
    void StoreBytes(const void* data, std::size_t size, Cell& cell);

    std::vector<AdoColumn> columns_;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> bytes_;
    std::size_t rows_ = 0;
    // The size of the byte block before the last row was appended.
    std::size_t lastRowBytes_ = 0;
    // Scratch buffer of PutText, kept to reuse its capacity.
    std::u16string utf16_;
};
