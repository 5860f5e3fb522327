// AdoComError: the error every failing call of the database layer throws.
//
// It carries what a COM error carries: the HRESULT, the system message for it,
// the source ("ODBC" for driver failures, "ADODB.Connection" or
// "ADODB.Recordset" for misuse of the objects) and a description. Texts are
// UTF-8 and never hold a password of the connection: the layer masks it first.
// The data-access classes catch it and turn it into their own exception.
#pragma once

#include "AdoTypes.h"

#include <stdexcept>
#include <string>

class AdoComError : public std::runtime_error {
public:
    AdoComError(AdoHResult hresult, std::string source, std::string description);

    AdoHResult Error() const { return hresult_; }
    //! The system text for the HRESULT, such as "Unspecified error".
    std::string ErrorMessage() const;
    const std::string& Source() const { return source_; }
    const std::string& Description() const { return description_; }

    //! The system text for an HRESULT; unknown codes give "Unknown error 0x...".
    static std::string MessageFor(AdoHResult hresult);

private:
    AdoHResult hresult_;
    std::string source_;
    std::string description_;
};
