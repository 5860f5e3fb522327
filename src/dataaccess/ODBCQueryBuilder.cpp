// ODBCQueryBuilder: SELECT text and date literals per database type.
#include "ODBCQueryBuilder.h"

#include "ODBCDatabaseType.h"
#include "XDate.h"
#include "XException.h"

XString ODBCQueryBuilder::QualifiedName(const ODBCField& field, bool quoted) {
    // A field without a table gets an empty qualifier and is written ".name". With alias p and
    // name Id the result is p.Id, or p."Id" when quoted.
    XString text = field.table ? field.table->alias : XString();
    text += '.';
    if (quoted)
        text += field.name.quoted();
    else
        text += field.name;
    return text;
}

XString ODBCQueryBuilder::BuildQuery(const ODBCQuery& query, int databaseType, Quoting quoting,
                                     const XString& dataFolder, const Trace& trace) {
    // Captions are sent only when a trace receiver is set, so an empty Trace costs just this
    // check.
    auto log = [&trace](const char* caption, const XString& text) {
        if (trace)
            trace(XString(caption) + text);
    };

    // For XBase a file path is returned instead of SQL: fields, conditions and orders are ignored,
    // and with no table the path is dataFolder + ".dbf".
    if (databaseType == DBTypeDBaseXBase) {
        if (query.Tables().count() > 1)
            throw XException("Cannot use more than 1 table in XBase query");
        XString path = dataFolder;
        if (!query.Tables().isEmpty())
            path += query.Tables().at(0)->sqlName;
        path += ".dbf";
        return path;
    }

    XString sql("SELECT ");
    sql.reserve(256);
    bool first = true;
    for (const ODBCField* field : query.Fields()) {
        if (!first)
            sql += ", ";
        first = false;
        sql += QualifiedName(*field, quoting.fieldNames);
    }
    log("BuildQuery: Fields Finished:\n", sql);

    sql += " FROM ";
    first = true;
    for (const ODBCTable* table : query.Tables()) {
        if (!first)
            sql += ", ";
        first = false;
        if (quoting.tableNames)
            sql += table->sqlName.quoted();
        else
            sql += table->sqlName;
        // A table whose alias equals its sqlName (as when it was added with an empty alias) is
        // written bare; otherwise the alias follows after one blank, e.g. Pupils p.
        if (table->alias != table->sqlName) {
            sql += ' ';
            sql += table->alias;
        }
        // For SQL Server each table gets the NOLOCK hint after its alias, padded with blanks on
        // both sides.
        if (databaseType == DBTypeMSSQL)
            sql += " WITH (NOLOCK) ";
    }
    log("BuildQuery: Tables Finished:\n", sql);
    // These captions repeat the tables text, because joins are written as WHERE conditions and
    // never as JOIN clauses.
    log("BuildQuery: Join Count: 0:\n", sql);
    log("BuildQuery: Joins Finished:\n", sql);

    first = true;
    // The first condition opens the WHERE clause and its conjunction is ignored. Each later
    // condition is preceded by its own conjunction, e.g. WHERE p.Id = 5 AND p.Class = c.Id.
    for (const ODBCCondition* condition : query.Conditions()) {
        if (first) {
            sql += " WHERE ";
        } else {
            sql += ' ';
            sql += condition->conjunction;
            sql += ' ';
        }
        first = false;
        sql += QualifiedName(*condition->left, quoting.fieldNames);
        sql += ' ';
        sql += condition->op;
        sql += ' ';
        // A condition with a right field is a join of two qualified names. Otherwise value is
        // inserted as given, so it must already be a literal of the database, such as SQLDate
        // returns.
        if (condition->right)
            sql += QualifiedName(*condition->right, quoting.fieldNames);
        else
            sql += condition->value;
        log("BuildQuery: Conditions:\n", sql);
    }
    if (!query.Conditions().isEmpty())
        log("BuildQuery: Conditions Finished:\n", sql);

    first = true;
    for (const ODBCOrder* order : query.Orders()) {
        // Sort keys are written without a direction, so each one sorts ascending.
        sql += first ? " ORDER BY " : ", ";
        first = false;
        sql += QualifiedName(*order->field, quoting.fieldNames);
    }
    log("BuildQuery: Orders Finished:\n", sql);
    log("BuildQuery Finished:", sql);
    return sql;
}

XString ODBCQueryBuilder::SQLDate(int date, int databaseType, const XString& writerDateFormat) {
    // wrap builds open + formatted date + close; for example the types that use # surround a
    // DD-MMM-YYYY date with # on both sides.
    auto wrap = [date](const char* open, const char* format, const char* close) {
        XString text(open);
        text += formatDate(date, format);
        text += close;
        return text;
    };
    switch (databaseType) {
    case DBTypeDBaseODBC:
    case DBTypeAccess:
        return wrap("#", "DD-MMM-YYYY", "#");
    case DBTypeDBaseXBase:
        return formatDate(date, writerDateFormat.c_str());
    case DBTypeFoxProODBC:
    case DBTypeFoxProDBF:
        return wrap("{^", "YYYY/MM/DD", "}");
    case DBTypeMSSQL:
    case DBTypeSybaseOLE:
    case DBTypeSybaseODBC:
    case DBTypeLotusNotes:
        return wrap("'", "YYYY-MM-DD", "'");
    case DBTypeMySQL:
    case DBTypeSQLite:
    case DBTypeDB2:
    case DBTypeMimer:
    case DBTypeProgress:
        return wrap("'", "yyyy-mm-dd", "'");
    case DBTypePostgres:
        // Here the quotes are part of the format pattern itself rather than added by wrap.
        return formatDate(date, "'MM/DD/YYYY'");
    case DBTypeOracleODBC:
    case DBTypeOracleOLE:
    case DBTypeOracleMSDAORA: {
        // When formatDate gives empty text, as for a missing date, the result is empty rather than
        // a TO_DATE call around nothing; Informix below follows the same rule.
        const XString text = formatDate(date, "'YYYYMMDD'");
        if (text.isEmpty())
            return text;
        return "TO_DATE( " + text + ", 'YYYYMMDD' )";
    }
    case DBTypeInformix: {
        const XString text = formatDate(date, "MM/DD/YYYY");
        if (text.isEmpty())
            return text;
        return "TO_DATE(\"" + text + "\",\"%m/%d/%Y\")";
    }
    case DBTypeTopSpeed:
        // TopSpeed takes a bare number: the day number shifted by a fixed offset, without quotes.
        return XString(date - 73410);
    case DBTypeCADatacom:
        return wrap("'", "yyyymmdd", "'");
    default:
        // Any type not listed above throws, so a new database type must be added here before dates
        // can be written for it.
        throw XException("DB Type not defined for XODBC::SQLDate yet, feel free to do so.");
    }
}
