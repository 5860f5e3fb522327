// AdoRowStore: the rows of a result, read from an ODBC statement and kept on
// the client.
//
// Private to the database layer. A static recordset reads every row into one
// store at open time; a forward-only one keeps only the current row. Values
// are held as compact cells, with text (UTF-16) and binary data in one shared
// byte block, so reading a row costs no allocation per field once the block
// has grown to the size of the rows.
#pragma once

#include "AdoVariant.h"
#include "OdbcHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

//! One column of a result as described by the driver.
struct AdoColumn {
    std::string name;            //!< UTF-8
    SQLSMALLINT sqlType = 0;     //!< ODBC SQL type
    std::uint16_t vt = VT_EMPTY; //!< VARIANT type the values are given as
    int attributes = 0;          //!< adFldLong, adFldIsNullable
    bool timeOfDay = false;      //!< a TIME column: dates are read as times
};

class AdoRowStore {
public:
    //! Describes the columns of the open result of statement. Returns false when
    //! the statement produced no result set.
    bool Describe(const OdbcHandle& statement, std::vector<AdoError>& diagnostics,
                  const std::string& secret);

    //! Reads the current row of statement (after a successful SQLFetch) and
    //! appends it. Conversion failures of one value give that cell a status
    //! (adFieldDataOverflow or adFieldCantConvertValue) instead of failing the row.
    //! Returns false on any other driver failure, with its diagnostics.
    bool AppendRow(const OdbcHandle& statement, std::vector<AdoError>& diagnostics,
                   const std::string& secret);

    //! Drops the rows; the columns stay and the buffers keep their capacity.
    void ClearRows();

    std::size_t RowCount() const { return rows_; }
    const std::vector<AdoColumn>& Columns() const { return columns_; }

    //! The value of a cell; the variant's buffers are reused.
    void ReadValue(std::size_t row, std::size_t column, AdoVariant& into) const;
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
            std::uint64_t u;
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
    // Reads one column of the current row of statement into cell. Returns false
    // on a failure that is not a conversion problem of this value.
    bool ReadCell(const OdbcHandle& statement, std::size_t column, Cell& cell);
    // Reads a text (wide) or binary value in chunks into the byte block.
    bool ReadLong(const OdbcHandle& statement, std::size_t column, bool wide, Cell& cell);
    // Sets the status of a cell after a failed read; false when the failure
    // is not about converting this value.
    bool ConversionFailed(const OdbcHandle& statement, Cell& cell);

    std::vector<AdoColumn> columns_;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> bytes_;
    std::size_t rows_ = 0;
};
