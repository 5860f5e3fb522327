// AdoConnection: choosing the provider, opening and closing.
#include "AdoConnection.h"

#include "AccessProvider.h"
#include "AdoComError.h"
#include "OdbcProvider.h"

// Starting with an OdbcProvider lets State, Errors and Close work before any Open; Close here
// throws ADO_E_OBJECT_CLOSED.
AdoConnection::AdoConnection() : provider_(std::make_shared<OdbcProvider>()) {}

AdoConnection::~AdoConnection() = default;

void AdoConnection::SetCommandTimeout(int seconds) {
    commandTimeout_ = seconds;
    // The value is also kept in commandTimeout_ because Open replaces the provider and passes it
    // on through Options.
    provider_->SetCommandTimeout(seconds);
}

void AdoConnection::Open(const std::string& connectionString) {
    // The check runs on the current provider, so its errors collection is emptied before the
    // throw.
    if (provider_->IsOpen())
        provider_->Raise(ADO_E_OBJECT_OPEN, "ADODB.Connection",
                         AdoComError::MessageFor(ADO_E_OBJECT_OPEN));
    // A new provider object for every open: recordsets of the last connection
    // keep theirs, closed.
    if (AccessProvider::Handles(connectionString))
        provider_ = std::make_shared<AccessProvider>();
    else
        provider_ = std::make_shared<OdbcProvider>();
    // The options are read once, here: a later SetMode or SetConnectionTimeout does not change the
    // open session.
    AdoProvider::Options options;
    options.readOnly = mode_ == adModeRead;
    options.connectionTimeout = connectionTimeout_;
    options.commandTimeout = commandTimeout_;
    provider_->Open(connectionString, options);
}

int AdoConnection::State() const {
    return provider_->IsOpen() ? adStateOpen : adStateClosed;
}

void AdoConnection::Close() {
    // Closing twice raises through the provider instead of being ignored.
    if (!provider_->IsOpen())
        provider_->Raise(ADO_E_OBJECT_CLOSED, "ADODB.Connection",
                         AdoComError::MessageFor(ADO_E_OBJECT_CLOSED));
    provider_->Close();
}

const std::vector<AdoError>& AdoConnection::Errors() const {
    return provider_->Errors();
}
