// OdbcRowReader: the rows of an ODBC statement read into an AdoRowStore.
//
// Private to the ODBC provider, like everything that includes the ODBC
// headers; one reader belongs to one statement. Describe gives the store the
// columns of the statement's result (OdbcTypeMapping) and binds what it can;
// AppendRow reads the current row after each SQLFetch.
//
// Text reaches the store as UTF-16. Where the driver's narrow text is exact
// UTF-8 (see SetTextReading) it is fetched narrow and converted by the store,
// and text columns of bounded size are bound to buffers that each fetch
// fills, so that a row of many short strings costs no driver call per field.
// Integer, decimal and date columns are then bound as text too and converted
// from it (AdoValueText).
#pragma once

#include "AdoError.h"
#include "OdbcHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AdoRowStore;

class OdbcRowReader {
public:
    //! How text is read from the statement described next. utf8: the driver's
    //! narrow text (SQL_C_CHAR) is exactly the UTF-8 form of every text value
    //! (see OdbcProvider), so text is read narrow and converted by the store,
    //! which is much cheaper than the driver's own conversion to UTF-16;
    //! otherwise text is read as SQL_C_WCHAR. bind (only with utf8): the driver
    //! lets SQLGetData read any column in any order, bound or not, so text
    //! columns of bounded size are bound once and filled by the fetch itself;
    //! a value longer than its bound buffer, and every long column, is read
    //! with SQLGetData.
    void SetTextReading(bool utf8, bool bind) {
        utf8Text_ = utf8;
        bindText_ = utf8 && bind;
    }

    //! Describes the columns of the open result of statement into store (which
    //! drops its rows). Returns false when the statement produced no result set
    //! (diagnostics empty) or the driver failed (diagnostics hold at least one
    //! record).
    bool Describe(const OdbcHandle& statement, AdoRowStore& store,
                  std::vector<AdoError>& diagnostics, const std::string& secret);

    //! Reads the current row of statement (after a successful SQLFetch) and
    //! appends it to store. Conversion failures of one value give that cell a
    //! status (adFieldDataOverflow or adFieldCantConvertValue) instead of
    //! failing the row; a "zero" date (a zero month or day) is stored as one
    //! (AdoRowStore::PutZeroDate). Returns false on any other driver failure,
    //! with its diagnostics, and appends nothing.
    bool AppendRow(const OdbcHandle& statement, AdoRowStore& store,
                   std::vector<AdoError>& diagnostics, const std::string& secret);

private:
    // Reads one column of the current row of statement into the last row of
    // store. Returns false on a failure that is not a conversion problem of
    // this value.
    bool ReadCell(const OdbcHandle& statement, AdoRowStore& store, std::size_t column);
    // The outcome of reading one value with SQLGetData.
    enum class Read { Value, Null, Failed };
    // Reads the whole value of column as cType into buffer, in chunks, growing
    // buffer as needed; terminator is the size of the terminating character
    // the driver adds to text. On Value, length is the byte length of the
    // value; buffer may be larger.
    Read ReadChunks(const OdbcHandle& statement, std::size_t column, SQLSMALLINT cType,
                    std::size_t terminator, std::vector<std::uint8_t>& buffer, std::size_t& length);
    // Reads a text (wide) or binary value.
    bool ReadLong(const OdbcHandle& statement, AdoRowStore& store, std::size_t column, bool wide);
    // Reads a text value as UTF-8.
    bool ReadUtf8Text(const OdbcHandle& statement, AdoRowStore& store, std::size_t column);
    // Stores the value of a bound text column of the current row, or reads it
    // with ReadUtf8Text when it did not fit its buffer.
    bool ReadBoundText(const OdbcHandle& statement, AdoRowStore& store, std::size_t column);
    // True for the types bound as text when text columns are bound.
    static bool BindsAsText(std::uint16_t vt);
    // Converts the bound text of a number or date column of the current row.
    // False when the text is not of the expected form (or did not fit), so
    // that the value is read with SQLGetData instead.
    bool ReadBoundNumber(AdoRowStore& store, std::size_t column);
    // Binds the text columns of bounded size of statement (see SetTextReading).
    void BindText(const OdbcHandle& statement, const AdoRowStore& store,
                  const std::vector<SQLULEN>& sizes);
    // Stores the status of a failed read; false when the failure is not about
    // converting this value.
    static bool ConversionFailed(const OdbcHandle& statement, AdoRowStore& store,
                                 std::size_t column);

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
    // Scratch buffer of the values read with SQLGetData, kept to reuse its
    // capacity.
    std::vector<std::uint8_t> value_;
};
