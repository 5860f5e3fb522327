// AdoConnectionString: turns a connection string of the data-access classes
// into the string given to the ODBC driver manager.
//
// The data-access classes write connection strings in the ADO forms
// ("Data Source=X;User Id=U;Password=P;", "DSN=X;UID=U;PWD=P",
// "Provider=MSDASQL;Data Source=X;Database=D;..."). On Linux every one of them
// that names an ODBC data source (or an ODBC driver registered with unixODBC)
// is opened through unixODBC; a string for an OLE DB provider or driver that
// exists only on Windows is refused with an error naming it. Strings of the
// Access driver never come here: AdoConnection gives them to AccessProvider.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AdoConnectionString {
public:
    //! Parses and translates text. Throws AdoComError: ADO_E_PROVIDER_NOT_FOUND
    //! naming a Windows-only provider or driver, ADO_E_FAIL when the string names
    //! no data source at all. The error texts never hold the password.
    static AdoConnectionString Parse(std::string_view text);

    //! value as it is written into a connection string: unchanged when it
    //! holds none of ";", "{", "}", "=", starts with no quote and has no
    //! blank at either end; otherwise in braces with every "}" doubled, the
    //! form both ODBC drivers and Split read back exactly. An empty value
    //! stays empty.
    static std::string Quote(std::string_view value);

    //! The "key=value" pairs of a connection string in their order; keys keep
    //! their spelling, values lose their quotes or braces. Pieces without "=" are
    //! kept with an empty value.
    static std::vector<std::pair<std::string, std::string>> Split(std::string_view text);

    //! The one password mask of the bridge: a copy of text in which every
    //! occurrence of secret (when not empty) and the value of every key that
    //! ends in "pwd" or "password" (any letter case, blanks around "=") are
    //! replaced by "********", whatever their length. A value in quotes or
    //! braces is masked up to its closing quote or brace, so it may hold ";";
    //! any other value up to the next ";".
    static std::string MaskSecret(std::string text, const std::string& secret);

    //! The ODBC form, such as "DSN=X;UID=U;PWD=P;".
    const std::string& OdbcString() const { return odbc_; }
    //! The data source name, or empty when a driver is named instead.
    const std::string& DataSource() const { return dataSource_; }
    //! The driver named (without braces) when there is no data source.
    const std::string& Driver() const { return driver_; }
    //! The user name given, empty when none.
    const std::string& User() const { return user_; }
    //! The password given, empty when none.
    const std::string& Password() const { return password_; }
    //! True when the string names a data source and nothing else but a user
    //! name and a password (the three arguments of a plain ODBC login).
    bool LoginOnly() const { return loginOnly_; }

private:
    std::string odbc_;
    std::string dataSource_;
    std::string driver_;
    std::string user_;
    std::string password_;
    bool loginOnly_ = false;
};
