// Reads a Jet file back through libmdb, the reader of Debian's mdbtools, for
// the tests of the .mdb writer.
//
// Values are taken as libmdb finds them: the row's null mask and the stored
// bytes of fixed-size columns from libmdb's own row cracking, texts and
// memos as libmdb converts them to UTF-8, OLE values through its long-value
// reader. Nothing here shares code with the writer.
#pragma once

#include <mdbtools.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct MdbCellRead {
    bool null = true; //!< for Yes/No: the flag is false
    std::string raw;  //!< fixed-size columns: the stored bytes
    std::string text; //!< Text and Memo: the UTF-8 text; OLE: the bytes
};

struct MdbColumnRead {
    std::string name;
    int type = 0; //!< the Jet type number
    int size = 0; //!< the stored column length (bytes; Text: 2 per character)
};

struct MdbTableRead {
    std::vector<MdbColumnRead> columns;
    std::vector<std::vector<MdbCellRead>> rows;
    unsigned declaredRows = 0; //!< the row count the table definition states
};

class MdbReadBack {
public:
    explicit MdbReadBack(const std::string& path) : mdb(mdb_open(path.c_str(), MDB_NOFLAGS)) {
        if (!mdb)
            throw std::runtime_error("libmdb cannot open " + path);
        // libmdb allocates a buffer of the bind size for every text it
        // converts: large enough for the longest memo of the tests, no more.
        mdb_set_bind_size(mdb, 64 * 1024);
        if (!mdb_read_catalog(mdb, MDB_TABLE))
            throw std::runtime_error("libmdb cannot read the catalog of " + path);
    }
    ~MdbReadBack() { mdb_close(mdb); }
    MdbReadBack(const MdbReadBack&) = delete;
    MdbReadBack& operator=(const MdbReadBack&) = delete;

    //! The user tables the catalog lists, in catalog order.
    std::vector<std::string> UserTables() const {
        std::vector<std::string> names;
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
                names.push_back(entry->object_name);
        }
        return names;
    }

    //! Every column and row of a table; throws std::runtime_error when
    //! libmdb does not find it.
    MdbTableRead Read(const std::string& name) {
        std::string copy = name;
        MdbTableDef* table = mdb_read_table_by_name(mdb, copy.data(), MDB_TABLE);
        if (!table)
            throw std::runtime_error("libmdb finds no table " + name);
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> owner(table, mdb_free_tabledef);
        mdb_read_columns(table);

        MdbTableRead result;
        result.declaredRows = table->num_rows;
        const unsigned count = table->num_cols;
        std::vector<std::vector<char>> buffers(count, std::vector<char>(mdb->bind_size));
        std::vector<int> lengths(count, 0);
        for (unsigned i = 0; i < count; ++i) {
            auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            result.columns.push_back({column->name, column->col_type, column->col_size});
            mdb_bind_column(table, static_cast<int>(i) + 1, buffers[i].data(), &lengths[i]);
        }
        mdb_rewind_table(table);
        std::vector<MdbField> fields(count);
        while (mdb_fetch_row(table)) {
            int start = 0;
            std::size_t size = 0;
            mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &size);
            const int cracked = mdb_crack_row(table, start, size, fields.data());
            if (cracked != static_cast<int>(count))
                throw std::runtime_error("libmdb cracks " + std::to_string(cracked) +
                                         " columns of a row of " + name);
            std::vector<MdbCellRead> row(count);
            for (unsigned f = 0; f < count; ++f) {
                const MdbField& field = fields[f];
                auto* column =
                    static_cast<MdbColumn*>(g_ptr_array_index(table->columns, field.colnum));
                MdbCellRead& cell = row[field.colnum];
                cell.null = field.is_null;
                if (field.is_fixed)
                    cell.raw.assign(reinterpret_cast<const char*>(mdb->pg_buf) + field.start,
                                    field.siz);
                if (column->col_type == MDB_OLE && !cell.null) {
                    std::size_t oleSize = 0;
                    void* ole = mdb_ole_read_full(mdb, column, &oleSize);
                    cell.text.assign(static_cast<const char*>(ole), oleSize);
                    g_free(ole);
                } else if (!field.is_fixed) {
                    cell.text.assign(buffers[field.colnum].data(), lengths[field.colnum]);
                }
            }
            result.rows.push_back(std::move(row));
        }
        return result;
    }

private:
    MdbHandle* mdb;
};
