// PasswordCodec: the host's fixed encoding of password parameter values.
//
// The host sends a password parameter (a key containing "encode", such as
// "pwdencode") encoded with a 16-character alphabet: every character becomes
// two alphabet characters, its code's high and low nibble. The framework
// decodes it into the option named by the key without "encode" ("pwd").
// The encoding hides nothing from anyone who knows the alphabet, so neither
// form is ever written to the log.
#pragma once

#include <QString>

namespace PasswordCodec {

//! The 16 characters of the encoding, by nibble value.
inline constexpr char kAlphabet[] = "Kv7#bT2m%Wr(z8Hx";

//! Decodes pairs of alphabet characters into one character each (code =
//! high * 16 + low). A character outside the alphabet counts as index 3; a
//! single character left over at the end of an odd-length text is ignored.
QString decodePassword(const QString& encoded);

//! The host's encoding of `plain`; characters above code 255 cannot be
//! encoded and become "?".
QString encodePassword(const QString& plain);

} // namespace PasswordCodec
