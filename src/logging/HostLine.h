// HostLine: the one place where host message lines are formatted and written.
//
// A host line is a type tag and its fields, separated by single tabs and
// ended by a line feed; the host splits it on exactly those characters. Texts
// reach the fields from the command line, the database and the log, so every
// field is cleaned here: a TAB, CR, LF or any other control character (and the
// Unicode line and paragraph separators) becomes a space. Every line written
// through this file therefore has exactly its fields. The message writer and
// the log manager's console output both write through it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

namespace HostLine {

//! text with every control character replaced by a space.
QString field(const QString& text);

//! The cleaned fields joined by tabs, without the line end.
QString format(const QStringList& fields);

//! Writes a line already built by format(), with its line end, as UTF-8,
//! and flushes the stream.
void writeFormatted(std::FILE* stream, const QString& line);

//! writeFormatted(stream, format(fields)).
void write(std::FILE* stream, const QStringList& fields);

} // namespace HostLine
