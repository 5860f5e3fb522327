/* odbc_floor: the least an ODBC program does to export the same rows.
 *
 *   odbc_floor CONNECTION-STRING STATEMENTS OUTPUT
 *
 * Connects with CONNECTION-STRING (e.g. "DSN=X;UID=U;PWD=P"), then runs each
 * statement of the file STATEMENTS (statements end with ";" at the end of a
 * line) with SQLExecDirect on one statement handle, binds every column as
 * narrow text, fetches every row and writes it to OUTPUT, values separated by
 * TABs and rows ended by CR LF. A value longer than its bound buffer (long
 * text columns) is read whole with SQLGetData. Prints the number of
 * statements and rows to standard error; exits 1 on any driver failure. */
#include <sql.h>
#include <sqlext.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Columns wider than this are not bound: their values are read with
 * SQLGetData, in pieces, after each fetch. */
#define MAX_BOUND 4096

struct column {
    SQLCHAR* buffer;
    SQLLEN size;
    SQLLEN indicator;
};

static void fail(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    SQLCHAR state[6];
    SQLCHAR text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    fprintf(stderr, "odbc_floor: %s\n", what);
    for (SQLSMALLINT i = 1;
         SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length) == SQL_SUCCESS;
         ++i)
        fprintf(stderr, "  [%s] %s\n", state, text);
    exit(1);
}

static void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (!SQL_SUCCEEDED(rc))
        fail(type, handle, what);
}

static char* read_file(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        perror(path);
        exit(1);
    }
    size_t capacity = 1 << 16, size = 0, got;
    char* text = malloc(capacity);
    while (text && (got = fread(text + size, 1, capacity - size - 1, file)) > 0) {
        size += got;
        if (size + 1 == capacity)
            text = realloc(text, capacity *= 2);
    }
    fclose(file);
    if (!text) {
        fputs("odbc_floor: out of memory\n", stderr);
        exit(1);
    }
    text[size] = '\0';
    return text;
}

/* Writes the rest of a value that did not fit its buffer (or was not bound). */
static void write_long(SQLHSTMT statement, SQLUSMALLINT number, FILE* out) {
    char piece[MAX_BOUND + 1];
    SQLLEN indicator = 0;
    SQLRETURN rc;
    while ((rc = SQLGetData(statement, number, SQL_C_CHAR, piece, sizeof piece, &indicator)) !=
           SQL_NO_DATA) {
        check(rc, SQL_HANDLE_STMT, statement, "SQLGetData failed");
        if (indicator == SQL_NULL_DATA)
            return;
        size_t length = indicator == SQL_NO_TOTAL || (size_t)indicator >= sizeof piece
                            ? sizeof piece - 1
                            : (size_t)indicator;
        fwrite(piece, 1, length, out);
        if (rc == SQL_SUCCESS)
            return;
    }
}

static long run(SQLHSTMT statement, char* sql, FILE* out) {
    check(SQLExecDirect(statement, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, statement, sql);
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(statement, &count), SQL_HANDLE_STMT, statement, "SQLNumResultCols");
    struct column* columns = calloc((size_t)count + 1, sizeof *columns);
    for (SQLUSMALLINT i = 0; i < (SQLUSMALLINT)count; ++i) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        check(SQLDescribeCol(statement, i + 1, name, sizeof name, &nameLength, &type, &size,
                             &digits, &nullable),
              SQL_HANDLE_STMT, statement, "SQLDescribeCol");
        /* Room for the text of any value: four UTF-8 bytes a character, and
         * the sign, point and exponent of a number. */
        SQLULEN room = size * 4 + 32;
        if (type == SQL_LONGVARCHAR || type == SQL_WLONGVARCHAR || type == SQL_LONGVARBINARY ||
            room > MAX_BOUND)
            continue;
        columns[i].size = (SQLLEN)room;
        columns[i].buffer = malloc(room);
        check(SQLBindCol(statement, i + 1, SQL_C_CHAR, columns[i].buffer, columns[i].size,
                         &columns[i].indicator),
              SQL_HANDLE_STMT, statement, "SQLBindCol");
    }
    long rows = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(statement)) != SQL_NO_DATA) {
        check(rc, SQL_HANDLE_STMT, statement, "SQLFetch failed");
        for (SQLUSMALLINT i = 0; i < (SQLUSMALLINT)count; ++i) {
            if (i > 0)
                putc('\t', out);
            struct column* c = &columns[i];
            if (!c->buffer || c->indicator == SQL_NO_TOTAL || c->indicator >= c->size)
                write_long(statement, i + 1, out);
            else if (c->indicator != SQL_NULL_DATA)
                fwrite(c->buffer, 1, (size_t)c->indicator, out);
        }
        fputs("\r\n", out);
        ++rows;
    }
    SQLCloseCursor(statement);
    SQLFreeStmt(statement, SQL_UNBIND);
    for (SQLSMALLINT i = 0; i < count; ++i)
        free(columns[i].buffer);
    free(columns);
    return rows;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fputs("usage: odbc_floor CONNECTION-STRING STATEMENTS OUTPUT\n", stderr);
        return 2;
    }
    char* text = read_file(argv[2]);
    FILE* out = fopen(argv[3], "wb");
    if (!out) {
        perror(argv[3]);
        return 1;
    }

    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT statement;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return 1;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, "no connection handle");
    check(
        SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, dbc, "could not connect");
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement), SQL_HANDLE_DBC, dbc,
          "no statement handle");

    long statements = 0, rows = 0;
    for (char* sql = text; *sql;) {
        char* end = strstr(sql, ";\n");
        if (!end)
            end = sql + strlen(sql);
        char* next = *end ? end + 2 : end;
        *end = '\0';
        while (*sql == '\n' || *sql == ' ')
            ++sql;
        if (*sql) {
            rows += run(statement, sql, out);
            ++statements;
        }
        sql = next;
    }

    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (fclose(out) != 0) {
        perror(argv[3]);
        return 1;
    }
    free(text);
    fprintf(stderr, "odbc_floor: %ld statements, %ld rows\n", statements, rows);
    return 0;
}
