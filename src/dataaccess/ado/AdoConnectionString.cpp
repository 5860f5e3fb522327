// AdoConnectionString: ADO connection strings to ODBC connection strings.
#include "AdoConnectionString.h"

#include "AdoComError.h"
#include "AdoText.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Strips the braces a driver name is usually written with.
std::string Unbrace(const std::string& value) {
    if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
        return value.substr(1, value.size() - 2);
    return value;
}

[[noreturn]] void NotAvailable(const std::string& what, const std::string& name) {
    throw AdoComError(ADO_E_PROVIDER_NOT_FOUND, "ADODB.Connection",
                      "The " + what + " \"" + name +
                          "\" is not available on this system: only ODBC data sources "
                          "configured in odbc.ini and Access .mdb files can be opened.");
}

// Keys that only steer ADO or an OLE DB provider; the ODBC driver never sees them.
bool IsAdoOnlyKey(const std::string& key) {
    static const char* const keys[] = {
        "provider",  "persist security info", "extended properties", "collating sequence", "mode",
        "sourcetype"};
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

} // namespace

std::string AdoConnectionString::Quote(std::string_view value) {
    // Besides the delimiters, a value that starts with a quote would be read
    // as quoted by the ADO form of the string, and blanks at either end would
    // be trimmed away.
    const bool plain =
        value.find_first_of(";{}=") == std::string_view::npos &&
        (value.empty() || (!std::isspace(static_cast<unsigned char>(value.front())) &&
                           !std::isspace(static_cast<unsigned char>(value.back())) &&
                           value.front() != '"' && value.front() != '\''));
    if (plain)
        return std::string(value);
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    out += '}';
    return out;
}

std::vector<std::pair<std::string, std::string>> AdoConnectionString::Split(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const std::size_t keyEnd = text.find_first_of("=;", i);
        if (keyEnd == std::string_view::npos || text[keyEnd] == ';') {
            const std::size_t end = keyEnd == std::string_view::npos ? n : keyEnd;
            std::string key = Trim(text.substr(i, end - i));
            if (!key.empty())
                pairs.emplace_back(std::move(key), std::string());
            i = end + 1;
            continue;
        }
        std::string key = Trim(text.substr(i, keyEnd - i));
        i = keyEnd + 1;
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::string value;
        if (i < n && (text[i] == '"' || text[i] == '\'' || text[i] == '{')) {
            // A quoted value: a doubled quote (or doubled closing brace) stands
            // for one; the value ends at the lone closing quote.
            const char close = text[i] == '{' ? '}' : text[i];
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            const std::size_t end = text.find(';', i);
            i = end == std::string_view::npos ? n : end + 1;
        } else {
            const std::size_t end = text.find(';', i);
            const std::size_t stop = end == std::string_view::npos ? n : end;
            value = Trim(text.substr(i, stop - i));
            i = stop + 1;
        }
        if (!key.empty())
            pairs.emplace_back(std::move(key), std::move(value));
    }
    return pairs;
}

AdoConnectionString AdoConnectionString::Parse(std::string_view text) {
    AdoConnectionString result;
    std::string driver;
    bool haveUser = false;
    bool havePassword = false;
    std::vector<std::pair<std::string, std::string>> rest;
    for (auto& [key, value] : Split(text)) {
        const std::string k = AdoText::Lower(key);
        if (k == "provider") {
            const std::string provider = AdoText::Lower(Trim(value));
            // MSDASQL is the OLE DB bridge to ODBC: its data source is an ODBC one.
            if (provider != "msdasql" && provider.rfind("msdasql.", 0) != 0)
                NotAvailable("provider", Trim(value));
        } else if (k == "driver") {
            if (driver.empty())
                driver = Unbrace(Trim(value));
        } else if (k == "dsn" || k == "data source") {
            if (result.dataSource_.empty())
                result.dataSource_ = value;
        } else if (k == "uid" || k == "user id" || k == "user") {
            if (!haveUser)
                result.user_ = value;
            haveUser = true;
        } else if (k == "pwd" || k == "password") {
            if (!havePassword)
                result.password_ = value;
            havePassword = true;
        } else if (!IsAdoOnlyKey(k) && !value.empty()) {
            rest.emplace_back(key, value);
        }
    }
    const std::string driverKey = AdoText::Lower(driver);
    if (driverKey.find("microsoft") != std::string::npos ||
        driverKey.find("*.mdb") != std::string::npos)
        NotAvailable("driver", driver);
    if (result.dataSource_.empty() && driver.empty())
        throw AdoComError(ADO_E_FAIL, "ADODB.Connection",
                          "The connection string names no ODBC data source (DSN or Data Source).");

    if (result.dataSource_.empty())
        result.driver_ = driver;
    result.loginOnly_ = !result.dataSource_.empty() && rest.empty();
    std::string& out = result.odbc_;
    if (!result.dataSource_.empty())
        out += "DSN=" + Quote(result.dataSource_) + ";";
    else
        out += "DRIVER={" + driver + "};";
    if (haveUser)
        out += "UID=" + Quote(result.user_) + ";";
    if (havePassword)
        out += "PWD=" + Quote(result.password_) + ";";
    for (const auto& [key, value] : rest)
        out += key + "=" + Quote(value) + ";";
    return result;
}

std::string AdoConnectionString::MaskSecret(std::string text, const std::string& secret) {
    // Always the same run of asterisks, so that a log shows neither the
    // password nor its length.
    static const std::string mask = "********";
    if (!secret.empty()) {
        for (std::size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + mask.size()))
            text.replace(at, secret.size(), mask);
    }

    // Every value of a key ending in "pwd" or "password", in any letter case
    // and with blanks around "=". A value in quotes or braces may hold ";",
    // so it is masked up to its closing quote or brace (a doubled one stands
    // for itself); an unterminated one up to the end of the text.
    const std::string lower = AdoText::Lower(text);
    const std::size_t n = text.size();
    std::string masked;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < n) {
        std::size_t keyEnd = std::string::npos;
        for (const std::string_view key : {std::string_view("password"), std::string_view("pwd")}) {
            if (lower.compare(i, key.size(), key) == 0) {
                keyEnd = i + key.size();
                break;
            }
        }
        if (keyEnd == std::string::npos) {
            ++i;
            continue;
        }
        std::size_t p = keyEnd;
        while (p < n && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        if (p >= n || text[p] != '=') {
            i = keyEnd;
            continue;
        }
        ++p;
        while (p < n && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        std::size_t valueStart = p;
        std::size_t valueEnd = n;
        if (p < n && (text[p] == '"' || text[p] == '\'' || text[p] == '{')) {
            const char close = text[p] == '{' ? '}' : text[p];
            valueStart = p + 1;
            for (std::size_t q = valueStart; q < n; ++q) {
                if (text[q] != close)
                    continue;
                if (q + 1 < n && text[q + 1] == close) {
                    ++q;
                    continue;
                }
                valueEnd = q;
                break;
            }
        } else {
            valueEnd = std::min(text.find(';', p), n);
        }
        masked.append(text, copied, valueStart - copied);
        masked += mask;
        copied = valueEnd;
        i = valueEnd;
    }
    masked.append(text, copied, std::string::npos);
    return masked;
}
