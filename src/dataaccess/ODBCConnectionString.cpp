// ODBCConnectionString: connection strings per database type.
#include "ODBCConnectionString.h"

#include "AdoConnectionString.h"
#include "ODBCDatabaseType.h"
#include "XException.h"
#include "XSpec.h"

namespace {

// value as written into a connection string: in braces when it holds a
// delimiter (AdoConnectionString::Quote), so that a password such as "a;b"
// reaches the driver whole.
XString Q(const char* value) {
    // A null value gives an empty text, so a key written before Q(null) is followed by nothing.
    // Part and PartIfText test for null themselves and leave the key out as well.
    if (value == nullptr)
        return XString();
    // Quote works on std::string, so the result is turned back into an XString with its byte count
    // taken from the std::string.
    const std::string quoted = AdoConnectionString::Quote(value);
    return XString(quoted.c_str(), static_cast<int>(quoted.size()));
}

// ";<key>" + value when value is given (not null).
XString Part(const char* key, const char* value) {
    // Only null leaves the part out. An empty value still writes the key, followed by the quoted
    // empty value.
    if (value == nullptr)
        return XString();
    return XString(key) + Q(value);
}

// ";<key>" + value when value is given and not empty.
XString PartIfText(const char* key, const char* value) {
    // Null and empty both drop the whole part, key included. The Informix parts and the MSSQL
    // password are written this way.
    if (value == nullptr || *value == '\0')
        return XString();
    return XString(key) + Q(value);
}

} // namespace

XString ODBCConnectionString::Build(int databaseType, const XString& dataSource, const char* user,
                                    const char* password, const XString& dataFolder) {
    // These two parts are built once, ahead of the switch, for the types that use the "User ID"
    // and "Password" keys. Types with other keys (UID/PWD, Uid/Pwd, User Id) build their own
    // parts.
    const XString userPart = Part(";User ID=", user);
    const XString passwordPart = Part(";Password=", password);
    switch (databaseType) {
    // Type 0 has a message of its own. Every id without a case reaches the default message at the
    // end of the switch.
    case DBTypeNone:
        throw XException("Can't build connection string for unknown database type.");
    // The dBase ODBC type names the data folder as its Jet data source; dataSource is not used.
    case DBTypeDBaseODBC:
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Q(dataFolder) +
               ";Extended Properties=dBASE IV;";
    case DBTypeDBaseXBase:
        // The XBase type takes dataSource as the whole connection string, unquoted and unchanged.
        return dataSource;
    case DBTypeFoxProODBC:
        return "Persist Security Info=False;Data Source=" + Q(dataSource) +
               ";Collating Sequence=machine" + userPart + passwordPart + ";";
    case DBTypeFoxProDBF:
        return "Provider=VFPOLEDB.1;Data Source=" + Q(dataSource) + ";Collating Sequence=MACHINE";
    case DBTypeMSSQL: {
        XString server = dataSource;
        XString database;
        // dataSource may hold "server;database". A split position at or past the end means no
        // semicolon was found, and the whole text is the server. For example, "srv;  school" gives
        // the server "srv" and, after the trim, the database "school".
        const int split = dataSource.findSemicolon();
        if (split < dataSource.length()) {
            server = dataSource.left(split);
            database = dataSource.mid(split + 1);
            database.trim();
        }
        XString text = "Provider=MSDASQL;Persist Security Info=False;Data Source=" + Q(server);
        if (!database.isEmpty())
            text += ";Database=" + Q(database);
        // A non-empty user selects a login with user and password, and the password part is
        // dropped when it is null or empty. A null or empty user gives Windows authentication
        // through Trusted_Connection=yes instead.
        if (user != nullptr && *user != '\0') {
            text += ";User ID=" + Q(user);
            text += PartIfText(";Password=", password);
        } else {
            text += ";Trusted_Connection=yes";
        }
        text += ";";
        return text;
    }
    case DBTypeMySQL:
        // User and password are always written here. A null one comes out as its key followed by
        // nothing, because Q returns an empty text for null.
        return "Data Source=" + Q(dataSource) + ";User Id=" + Q(user) + ";Password=" + Q(password) +
               ";";
    case DBTypeSQLite:
        return "Database=" + Q(dataSource);
    case DBTypeDB2:
        // DB2 ignores dataSource and the credentials; the string is only the provider name.
        return XString("DB2OLEDB");
    case DBTypeAccess:
        return "Persist Security Info=False;Data Source=" + Q(dataSource) + userPart + passwordPart;
    case DBTypePostgres:
    case DBTypeProgress:
    case DBTypeTopSpeed:
        return "DSN=" + Q(dataSource) + Part(";UID=", user) + Part(";PWD=", password);
    case DBTypeOracleODBC:
        return "Data Source=" + Q(dataSource) + userPart + passwordPart +
               ";Persist Security Info=True;";
    case DBTypeOracleOLE:
        return "Provider=OraOLEDB.Oracle;Data Source=" + Q(dataSource) + userPart + passwordPart +
               ";Persist Security Info=True;";
    case DBTypeOracleMSDAORA:
        return "Provider=MSDAORA;Data Source=" + Q(dataSource) + userPart + passwordPart +
               ";Persist Security Info=True;";
    case DBTypeSybaseOLE:
        // The user key here is spelled "User Id", while the password uses the shared ";Password="
        // part.
        return "Provider=Sybase ASE OLE DB Provider;Data source=" + Q(dataSource) +
               Part(";User Id=", user) + passwordPart + ";";
    case DBTypeSybaseODBC:
        return "DSN=" + Q(dataSource) + Part(";UID=", user) + Part(";PWD=", password) + ";";
    case DBTypeInformix:
        return "DSN=" + Q(dataSource) + PartIfText(";UID=", user) + PartIfText(";PWD=", password) +
               ";ISOLATIONLEVEL=1;";
    case DBTypeLotusNotes:
    case DBTypeCADatacom:
        return "DSN=" + Q(dataSource) + ";Uid=" + Q(user) + ";Pwd=" + Q(password) + ";";
    default:
        // This is reached by any type id without a case above.
        throw XException("Database type not yet defined for BuildConnectionString, please define.");
    }
}

XString ODBCConnectionString::BuildFromFile(int databaseType, const char* databaseFile,
                                            const XString& user, const XString& password) {
    // The first switch checks only the type, so an unsupported type throws before XSpec can raise
    // its own path error.
    switch (databaseType) {
    case DBTypeDBaseODBC:
    case DBTypeFoxProODBC:
    case DBTypeFoxProDBF:
    case DBTypeAccess:
        break;
    default:
        throw XException(
            "Database type not yet defined for BuildConnectionStringFromFile, please define.");
    }
    // The path is parsed once. Its text form is what every string below carries, apart from the
    // DBF form, which uses its folder.
    const XSpec path(databaseFile);
    const XString file(path.text());
    switch (databaseType) {
    case DBTypeDBaseODBC:
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Q(file) +
               ";Extended Properties=dBASE III;";
    case DBTypeFoxProODBC:
    case DBTypeFoxProDBF: {
        XString text = "Provider=VFPOLEDB.1;Data Source=";
        // The FoxPro ODBC type names the file itself. The DBF type names the folder holding it and
        // adds SourceType=DBF further down.
        text += Q(databaseType == DBTypeFoxProODBC ? file : XString(path.folderOf().text()));
        if (!user.isEmpty())
            text += ";User ID=" + Q(user);
        // Here the password is written in double quotes rather than through Q, and the part ends
        // with a semicolon of its own.
        if (!password.isEmpty())
            text += ";Password=\"" + password + "\";";
        text += databaseType == DBTypeFoxProODBC ? ";Collating Sequence=machine"
                                                 : ";SourceType=DBF;Collating Sequence=machine";
        return text;
    }
    // Only DBTypeAccess reaches this default after the first switch. It uses the fixed user Admin,
    // and the user argument is not used.
    default:
        return "Driver={Microsoft Access Driver (*.mdb)};Dbq=" + Q(file) + ";Uid=Admin" +
               ";Pwd=" + Q(password) + ";";
    }
}

XString ODBCConnectionString::MaskPassword(const XString& text) {
    // MaskSecret receives the text with its explicit length and an empty second argument, and the
    // masked result is converted back with its size.
    const std::string masked = AdoConnectionString::MaskSecret(
        std::string(text.c_str(), static_cast<std::size_t>(text.length())), std::string());
    return XString(masked.c_str(), static_cast<int>(masked.size()));
}
