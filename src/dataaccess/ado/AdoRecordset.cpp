// AdoRecordset: running a statement and walking its rows.
#include "AdoRecordset.h"

#include "AdoComError.h"
#include "AdoConnection.h"
#include "AdoProvider.h"
#include "AdoRowStore.h"

#include <algorithm>

struct AdoRecordset::Impl {
    std::shared_ptr<AdoProvider> provider;
    std::unique_ptr<AdoCursor> cursor;
    AdoRowStore store;
    AdoCursorType type = adOpenForwardOnly;
    std::string sql;
    std::size_t position = 0;    // static cursor held in the store: its current row
    std::size_t streamIndex = 0; // streamed: records moved past since the run
    bool eof = true;
    bool bof = true;
    // A static cursor whose source knew the number of rows: the rows are read
    // one at a time like a forward-only cursor's, and count is that number.
    bool lazy = false;
    long count = 0;
    std::vector<std::size_t> chunkOffsets;
    // Zero dates per column among the records read so far, and how many
    // records (from the first) have been counted: a walk that runs the
    // statement again does not count its records twice.
    std::vector<long> zeroDates;
    std::size_t rowsCounted = 0;

    // Only the current row is in the store.
    bool Streams() const { return type != adOpenStatic || lazy; }

    // Runs the statement; returns false when it produced no result set.
    bool Execute() {
        cursor.reset();
        cursor = provider->Execute(sql, store);
        if (!cursor)
            return false;
        chunkOffsets.assign(store.Columns().size(), 0);
        return true;
    }

    // Appends the next row of the statement to the store; false at the end.
    bool Fetch() {
        if (!cursor)
            return false;
        return cursor->Fetch(store);
    }

    // Forward-only: replaces the held row by the next one.
    bool FetchStreamed() {
        store.ClearRows();
        return Fetch();
    }

    void ResetChunks() { std::fill(chunkOffsets.begin(), chunkOffsets.end(), 0); }

    // Counts the zero dates of one row of the store.
    void CountZeroDates(std::size_t row) {
        for (std::size_t c = 0; c < zeroDates.size(); ++c)
            if (store.Status(row, c) == adFieldIsNull)
                ++zeroDates[c];
    }

    // Streamed: counts the row just fetched unless it was counted before.
    void CountStreamedRow() {
        if (eof || streamIndex < rowsCounted)
            return;
        CountZeroDates(0);
        rowsCounted = streamIndex + 1;
    }
};

AdoRecordset::AdoRecordset() = default;

AdoRecordset::~AdoRecordset() = default;

void AdoRecordset::Open(const std::string& sql, AdoConnection& connection) {
    Open(sql, connection, cursorType_);
}

void AdoRecordset::Open(const std::string& sql, AdoConnection& connection, AdoCursorType type) {
    if (open_)
        connection.Provider()->Raise(ADO_E_OBJECT_OPEN, "ADODB.Recordset",
                                     AdoComError::MessageFor(ADO_E_OBJECT_OPEN));
    auto impl = std::make_unique<Impl>();
    impl->provider = connection.Provider();
    impl->type = type;
    impl->sql = sql;
    if (!impl->Execute())
        return;
    impl->zeroDates.assign(impl->store.Columns().size(), 0);
    if (type == adOpenStatic) {
        // Where the source already holds the result and knows its size, the
        // rows are not copied: the store keeps the current one, and a move
        // back to the first runs the statement again. A count that the first
        // row contradicts is not trusted.
        const long known = impl->cursor->RowCount();
        const bool any = impl->Fetch();
        if (known >= 0 && (known > 0) == any) {
            impl->lazy = true;
            impl->count = known;
            impl->streamIndex = 0;
            impl->eof = impl->bof = !any;
            impl->CountStreamedRow();
        } else {
            while (any && impl->Fetch()) {
            }
            impl->cursor.reset();
            impl->position = 0;
            impl->eof = impl->bof = impl->store.RowCount() == 0;
            for (std::size_t row = 0; row < impl->store.RowCount(); ++row)
                impl->CountZeroDates(row);
        }
    } else {
        impl->streamIndex = 0;
        impl->eof = impl->bof = !impl->FetchStreamed();
        impl->CountStreamedRow();
    }
    cursorType_ = type;
    impl_ = std::move(impl);
    open_ = true;
}

void AdoRecordset::CheckOpen() const {
    if (!open_)
        throw AdoComError(ADO_E_OBJECT_CLOSED, "ADODB.Recordset",
                          AdoComError::MessageFor(ADO_E_OBJECT_CLOSED));
}

bool AdoRecordset::IsEOF() const {
    CheckOpen();
    return impl_->eof;
}

bool AdoRecordset::IsBOF() const {
    CheckOpen();
    return impl_->bof;
}

void AdoRecordset::MoveFirst() {
    CheckOpen();
    Impl& impl = *impl_;
    impl.ResetChunks();
    if (!impl.Streams()) {
        impl.position = 0;
        impl.eof = impl.store.RowCount() == 0;
        return;
    }
    if (impl.streamIndex == 0 && !impl.eof)
        return;
    if (impl.bof)
        return;
    if (!impl.Execute())
        impl.store.ClearRows();
    else if (impl.lazy && impl.cursor->RowCount() >= 0)
        impl.count = impl.cursor->RowCount();
    impl.streamIndex = 0;
    impl.eof = impl.bof = !impl.FetchStreamed();
    impl.CountStreamedRow();
}

void AdoRecordset::MoveNext() {
    CheckOpen();
    Impl& impl = *impl_;
    if (impl.eof)
        throw AdoComError(ADO_E_NO_CURRENT_RECORD, "ADODB.Recordset",
                          AdoComError::MessageFor(ADO_E_NO_CURRENT_RECORD));
    impl.ResetChunks();
    if (!impl.Streams()) {
        ++impl.position;
        impl.eof = impl.position >= impl.store.RowCount();
        return;
    }
    ++impl.streamIndex;
    impl.eof = !impl.FetchStreamed();
    impl.CountStreamedRow();
    if (impl.eof && impl.lazy)
        // Nothing more to read: the statement and the driver's copy of the
        // result go, as they do once a static cursor has read every row.
        impl.cursor.reset();
}

long AdoRecordset::RecordCount() const {
    CheckOpen();
    if (impl_->type != adOpenStatic)
        return -1;
    if (impl_->lazy)
        return impl_->count;
    return static_cast<long>(impl_->store.RowCount());
}

void AdoRecordset::Close() {
    CheckOpen();
    impl_.reset();
    open_ = false;
}

long AdoRecordset::FieldCount() const {
    CheckOpen();
    return static_cast<long>(impl_->store.Columns().size());
}

AdoField AdoRecordset::Field(long index) const {
    CheckOpen();
    if (index < 0 || index >= static_cast<long>(impl_->store.Columns().size()))
        throw AdoComError(ADO_E_ITEM_NOT_FOUND, "ADODB.Fields",
                          AdoComError::MessageFor(ADO_E_ITEM_NOT_FOUND));
    return AdoField(*this, index);
}

bool AdoRecordset::TextAt(long index, std::u16string_view& text) const {
    if (!open_ || !impl_ || impl_->eof || impl_->bof || index < 0 ||
        index >= static_cast<long>(impl_->store.Columns().size()))
        return false;
    return impl_->store.TextAt(impl_->Streams() ? 0 : impl_->position,
                               static_cast<std::size_t>(index), text);
}

long AdoRecordset::ZeroDates(long column) const {
    CheckOpen();
    if (column < 0 || column >= static_cast<long>(impl_->zeroDates.size()))
        return 0;
    return impl_->zeroDates[static_cast<std::size_t>(column)];
}

std::size_t AdoRecordset::CurrentRow() const {
    CheckOpen();
    if (impl_->eof || impl_->bof)
        throw AdoComError(ADO_E_NO_CURRENT_RECORD, "ADODB.Field",
                          AdoComError::MessageFor(ADO_E_NO_CURRENT_RECORD));
    return impl_->Streams() ? 0 : impl_->position;
}

// AdoField reads through the recordset's store.

const std::string& AdoField::Name() const {
    return recordset_->impl_->store.Columns()[static_cast<std::size_t>(index_)].name;
}

const std::string& AdoField::TableName() const {
    return recordset_->impl_->store.Columns()[static_cast<std::size_t>(index_)].table;
}

int AdoField::Attributes() const {
    return recordset_->impl_->store.Columns()[static_cast<std::size_t>(index_)].attributes;
}

void AdoField::GetValue(AdoVariant& into) const {
    const std::size_t row = recordset_->CurrentRow();
    const AdoRowStore& store = recordset_->impl_->store;
    const auto column = static_cast<std::size_t>(index_);
    const int status = store.Status(row, column);
    if (status != adFieldOK && status != adFieldIsNull)
        throw AdoComError(ADO_E_FAIL, "ADODB.Field",
                          "The value of field " + Name() +
                              (status == adFieldDataOverflow
                                   ? " overflows its data type."
                                   : " cannot be converted to its data type."));
    store.ReadValue(row, column, into);
}

AdoVariant AdoField::Value() const {
    AdoVariant value;
    GetValue(value);
    return value;
}

int AdoField::Status() const {
    return recordset_->impl_->store.Status(recordset_->CurrentRow(),
                                           static_cast<std::size_t>(index_));
}

long AdoField::ActualSize() const {
    return recordset_->impl_->store.ActualSize(recordset_->CurrentRow(),
                                               static_cast<std::size_t>(index_));
}

std::vector<std::uint8_t> AdoField::GetChunk(long count) const {
    std::vector<std::uint8_t> chunk;
    const std::size_t row = recordset_->CurrentRow();
    if (count <= 0)
        return chunk;
    const auto column = static_cast<std::size_t>(index_);
    std::size_t& offset = recordset_->impl_->chunkOffsets[column];
    offset += recordset_->impl_->store.ReadBytes(row, column, offset,
                                                 static_cast<std::size_t>(count), chunk);
    return chunk;
}
