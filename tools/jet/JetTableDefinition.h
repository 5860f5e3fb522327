// The table definition (TDEF) of a Jet 4 table.
//
// A definition holds the row count, the column count and kinds, one 25-byte
// entry per column (type, number, place in the row, length, flags), the
// column names in UTF-16 and the pointers to the table's usage maps. It
// starts on its own page and, for wide tables, runs on over further pages,
// each with an 8-byte page header and a pointer to the next. Tables here
// carry no indexes.
#pragma once

#include "JetPages.h"
#include "JetRowLayout.h"

#include <cstdint>
#include <string>
#include <vector>

//! The definition's bytes as they follow the first page's 8-byte header.
//! `usedMap` and `freeMap` are row pointers to the table's usage maps.
std::string EncodeTableDefinition(const std::vector<JetColumn>& columns, const JetRowLayout& layout,
                                  bool system, std::uint32_t rows, std::uint32_t usedMap,
                                  std::uint32_t freeMap);
//! The pages a definition of `size` bytes needs.
std::size_t TableDefinitionPages(std::size_t size);
//! Writes a definition onto its pages, from `firstPage` on, chained.
void WriteTableDefinition(JetPageFile& file, std::uint32_t firstPage,
                          const std::string& definition);
