// The header page (page 0) of a Jet 4 database file.
//
// The header names the format and version and holds, obscured with a fixed
// RC4 key, the code page, the database key, the text sort order, the
// creation date and the database password. The password is kept as up to 20
// UTF-16 code units, each 4-byte group XORed with the whole days of the
// creation date before the RC4 pass. JetWriter builds the page; tests and
// readers decode the password with DecodeJetPassword.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t kJetPageSize = 4096;

//! The header page of a new Jet 4 file. `password` is UTF-8 (empty: none);
//! throws std::invalid_argument when it is longer than 20 UTF-16 code units.
std::vector<std::uint8_t> MakeJetHeaderPage(const std::string& password, double creationDate);

//! The database password (UTF-8) kept in a Jet 4 header page; empty when
//! the database has none. `page` holds at least the first 256 bytes.
std::string DecodeJetPassword(const std::uint8_t* page);

//! Applies RC4 with `key` to `data` in place (encoding and decoding are the
//! same operation).
void JetRc4(const std::uint8_t* key, std::size_t keySize, std::uint8_t* data, std::size_t size);
