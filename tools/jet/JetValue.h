// Column types and values of a Jet 4 table, as the .mdb writer takes them.
//
// A JetValue is one cell: NULL, a whole number, a floating-point number, a
// text (UTF-8), raw bytes, a date, a Currency amount or a Yes/No flag. Which
// kinds a column accepts follows its JetColumnType (JetWriter checks each
// value and names the table and column of one that does not fit).
#pragma once

#include <cstdint>
#include <string>

//! Jet 4 column types, numbered as the table definition stores them.
enum class JetColumnType : std::uint8_t {
    Boolean = 0x01,  //!< Yes/No, kept in the row's null mask
    Byte = 0x02,     //!< 0..255
    Integer = 0x03,  //!< 16-bit signed
    Long = 0x04,     //!< Long Integer, 32-bit signed
    Currency = 0x05, //!< 64-bit count of ten-thousandths
    Single = 0x06,   //!< 32-bit floating point
    Double = 0x07,   //!< 64-bit floating point
    DateTime = 0x08, //!< the 8-byte OLE date
    Binary = 0x09,   //!< short bytes of at most `length` bytes
    Text = 0x0A,     //!< UTF-16LE of at most `length` characters
    Ole = 0x0B,      //!< long bytes (OLE Object)
    Memo = 0x0C,     //!< long text
};

struct JetColumn {
    std::string name;
    JetColumnType type = JetColumnType::Text;
    int length = 0; //!< characters for Text, bytes for Binary; unused otherwise
};

class JetValue {
public:
    enum class Kind : unsigned char { Null, Integer, Real, Text, Bytes, Date, Currency, Boolean };

    //! NULL.
    JetValue() = default;
    static JetValue Integer(std::int64_t number) { return {Kind::Integer, number, 0, {}}; }
    static JetValue Real(double number) { return {Kind::Real, 0, number, {}}; }
    //! A text in UTF-8; the empty text is a value, not NULL.
    static JetValue Text(std::string utf8) { return {Kind::Text, 0, 0, std::move(utf8)}; }
    static JetValue Bytes(std::string bytes) { return {Kind::Bytes, 0, 0, std::move(bytes)}; }
    //! An OLE date as stored (see OleDate).
    static JetValue Date(double oleDate) { return {Kind::Date, 0, oleDate, {}}; }
    //! A Currency amount in ten-thousandths (12.3456 is 123456).
    static JetValue Currency(std::int64_t tenThousandths) {
        return {Kind::Currency, tenThousandths, 0, {}};
    }
    static JetValue Boolean(bool flag) { return {Kind::Boolean, flag ? 1 : 0, 0, {}}; }

    Kind GetKind() const { return kind; }
    bool IsNull() const { return kind == Kind::Null; }
    std::int64_t Number() const { return number; }
    double Real() const { return kind == Kind::Integer ? static_cast<double>(number) : real; }
    const std::string& Data() const { return data; }

private:
    JetValue(Kind kind, std::int64_t number, double real, std::string data)
        : kind(kind), number(number), real(real), data(std::move(data)) {}

    Kind kind = Kind::Null;
    std::int64_t number = 0;
    double real = 0;
    std::string data;
};

//! Days from 30 December 1899 (the OLE date's day zero) to a proleptic
//! Gregorian date; negative before it.
long OleDayNumber(int year, int month, int day);

//! The OLE date of a day and a time of day (seconds since midnight). Before
//! 30 December 1899 only the day part is negative and the time still counts
//! forward: 29 December 1899 at noon is -1.5, not -0.5.
double OleDate(int year, int month, int day, int secondOfDay = 0);
