// AdoComError: the COM-style error of the database layer.
#include "AdoComError.h"

#include <cstdio>
#include <utility>

// The description goes both to std::runtime_error, so what() returns it, and to description_ for
// Description().
AdoComError::AdoComError(AdoHResult hresult, std::string source, std::string description)
    : std::runtime_error(description), hresult_(hresult), source_(std::move(source)),
      description_(std::move(description)) {}

std::string AdoComError::ErrorMessage() const {
    return MessageFor(hresult_);
}

// Known codes map to fixed texts, and the switch falls out of every other code to the hexadecimal
// form below.
std::string AdoComError::MessageFor(AdoHResult hresult) {
    switch (hresult) {
    case ADO_E_FAIL:
        return "Unspecified error";
    case ADO_E_OBJECT_CLOSED:
        return "Operation is not allowed when the object is closed.";
    case ADO_E_OBJECT_OPEN:
        return "Operation is not allowed when the object is open.";
    case ADO_E_NO_CURRENT_RECORD:
        return "Either BOF or EOF is True, or the current record has been deleted. Requested "
               "operation requires a current record.";
    case ADO_E_ITEM_NOT_FOUND:
        return "Item cannot be found in the collection corresponding to the requested name or "
               "ordinal.";
    case ADO_E_PROVIDER_NOT_FOUND:
        return "Provider cannot be found. It may not be properly installed.";
    default:
        break;
    }
    // The longest result is "Unknown error 0x" (16 chars) plus 8 hex digits plus the terminator,
    // 25 bytes, so 40 always suffices. For example, hresult 1 gives "Unknown error 0x00000001".
    char text[40];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(hresult));
    return text;
}
