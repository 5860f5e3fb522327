// AdoRowStore: the rows of a result, read from an ODBC statement and kept on
// the client.
//
// Private to the database layer. A static recordset whose source does not
// already hold the result reads every row into one store at open time; other
// recordsets keep only the current row. Values
// are held as compact cells, with text (UTF-16) and binary data in one shared
// byte block, so reading a row costs no allocation per field once the block
// has grown to the size of the rows.
//
// Text reaches the store as UTF-16. Where the driver's narrow text is exact
// UTF-8 (see SetTextReading) it is fetched narrow and converted here, and text
// columns of bounded size are bound to buffers that each fetch fills, so that
// a row of many short strings costs no driver call per field. Integer, decimal
// and date columns are then bound as text too and converted from it.
#pragma once

#include "AdoVariant.h"
#include "OdbcHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    //! the statement produced no result set (diagnostics empty) or the driver
    //! failed (diagnostics hold at least one record).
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

    //! The columns of a result that does not come from ODBC; drops the rows.
    void SetColumns(std::vector<AdoColumn> columns);
    //! Appends a row of NULL cells, for the Put operations to fill.
    void AppendNullRow();
    //! Set one cell of the last row appended. PutInteger takes VT_UI1, VT_I2,
    //! VT_I4 or VT_I8; PutReal VT_R4, VT_R8 or VT_DATE (an OLE date).
    void PutInteger(std::size_t column, std::uint16_t vt, std::int64_t value);
    void PutReal(std::size_t column, std::uint16_t vt, double value);
    void PutBool(std::size_t column, bool value);
    void PutDecimal(std::size_t column, const AdoDecimal& value);
    //! Text given as UTF-8, kept as UTF-16.
    void PutText(std::size_t column, std::string_view utf8);
    void PutBytes(std::size_t column, const void* data, std::size_t size);
    //! Marks the cell as unreadable (an adFieldStatus such as adFieldDataOverflow).
    void PutStatus(std::size_t column, int status);

    //! How text is read from the next statement described. utf8: the driver's
    //! narrow text (SQL_C_CHAR) is exactly the UTF-8 form of every text value
    //! (see AdoConnection), so text is read narrow and converted here, which is
    //! much cheaper than the driver's own conversion to UTF-16; otherwise text
    //! is read as SQL_C_WCHAR. bind (only with utf8): the driver lets SQLGetData
    //! read any column in any order, bound or not, so text columns of bounded
    //! size are bound once and filled by the fetch itself; a value longer than
    //! its bound buffer, and every long column, is read with SQLGetData.
    void SetTextReading(bool utf8, bool bind) {
        utf8Text_ = utf8;
        bindText_ = utf8 && bind;
    }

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
    // The outcome of reading one value with SQLGetData.
    enum class Read { Value, Null, Failed };
    // Reads the whole value of column as cType into buffer from start, in
    // chunks, growing buffer as needed; terminator is the size of the
    // terminating character the driver adds to text. On Value, length is the
    // byte length of the value; buffer may be larger.
    Read ReadChunks(const OdbcHandle& statement, std::size_t column, SQLSMALLINT cType,
                    std::size_t terminator, std::vector<std::uint8_t>& buffer, std::size_t start,
                    std::size_t& length);
    // Reads a text (wide) or binary value into the byte block.
    bool ReadLong(const OdbcHandle& statement, std::size_t column, bool wide, Cell& cell);
    // Reads a text value as UTF-8 and stores it as UTF-16 in the byte block.
    bool ReadUtf8Text(const OdbcHandle& statement, std::size_t column, Cell& cell);
    // Stores the value of a bound text column of the current row, or reads it
    // with ReadUtf8Text when it did not fit its buffer.
    bool ReadBoundText(const OdbcHandle& statement, std::size_t column, Cell& cell);
    // True for the types bound as text when text columns are bound.
    static bool BindsAsText(std::uint16_t vt);
    // Converts the bound text of a number or date column of the current row
    // into cell. False when the text is not of the expected form (or did not
    // fit), so that the value is read with SQLGetData instead.
    bool ReadBoundNumber(std::size_t column, Cell& cell);
    // Stores length bytes of UTF-8 text as the UTF-16 value of cell.
    void StoreUtf8(const std::uint8_t* utf8, std::size_t length, Cell& cell);
    // Binds the text columns of bounded size of statement (see SetTextReading).
    void BindText(const OdbcHandle& statement, const std::vector<SQLULEN>& sizes);
    // Sets the status of a cell after a failed read; false when the failure
    // is not about converting this value.
    bool ConversionFailed(const OdbcHandle& statement, Cell& cell);

    std::vector<AdoColumn> columns_;
    std::vector<Cell> cells_;
    std::vector<std::uint8_t> bytes_;
    std::size_t rows_ = 0;
    bool utf8Text_ = false;
    bool bindText_ = false;
    // Bound text columns: where each one's buffer lies in boundBytes_ (size 0
    // for a column that is not bound) and the indicators the fetch fills.
    struct Bound {
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    std::vector<Bound> bound_;
    std::vector<std::uint8_t> boundBytes_;
    std::vector<SQLLEN> boundIndicators_;
    // Scratch buffers of ReadUtf8Text, kept to reuse their capacity.
    std::vector<std::uint8_t> utf8_;
    std::u16string utf16_;
};
