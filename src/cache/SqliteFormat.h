// Arguments of the wrapper's formatted-SQL entry points.
//
// Database::Execute and Query::Prepare take a format for SQLite's printf and
// its arguments. The arguments pass through a C variable argument list, so
// each one is reduced here to what that list can carry: numbers and pointers
// as they are, character arrays and string objects (XString, anything that
// converts to const char*) as their C text. Anything else does not compile.
#pragma once

#include <type_traits>

namespace sqlite::detail {

template <typename T> auto FormatArgument(const T& value) {
    if constexpr (std::is_array_v<T>) {
        return static_cast<const char*>(value);
    } else if constexpr (std::is_null_pointer_v<T>) {
        return static_cast<const char*>(nullptr);
    } else if constexpr (std::is_class_v<T>) {
        static_assert(std::is_convertible_v<const T&, const char*>,
                      "only texts, numbers and pointers can be formatted into SQL");
        return static_cast<const char*>(value);
    } else {
        static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_enum_v<T>,
                      "only texts, numbers and pointers can be formatted into SQL");
        return value;
    }
}

} // namespace sqlite::detail
