// DataAccessText: the text rules of the value formatters.
//
// Pure helpers behind the formatters of DataAccessBase: phone numbers, yes/no
// answers and the activity words. They work on Windows-1252 text and never fail.
#pragma once

#include "XString.h"

class DataAccessText {
public:
    //! The phone number laid out by its digit count (7: 555-1234, 10: 508
    //! 555-1234, 11: +1-508-555-1234, 12-14: international groups; 8 and 9 stay
    //! as they are), with an extension ("ext", "Ext" or "x" and what follows)
    //! written as " x<ext>"; an extension alone is returned alone. "(", ")",
    //! blanks and "-" are ignored. A number that cannot be laid out is returned
    //! unchanged (with its extension, which is not repeated) and
    //! error receives "Phone number: <text>, cannot parse into right format.
    //! This means that the phone number in your database is not in phone number
    //! format."; otherwise error is emptied.
    static XString FormatPhoneNumber(const XString& text, XString& error);

    //! A yes/no answer as "1" or "0": "1"/"0" stay, "yes"/"y" give "1",
    //! "no"/"n" give "0" (any case); "" and anything else give "".
    static XString YesNoFlag(const XString& text);

    //! The activity word of text in lower case when text is one of "activity",
    //! "athletic", "class", "enrollment", "lunch", "transit" (any case); else
    //! text unchanged.
    static XString ActivityWord(const XString& text);

    //! text with every TAB, CR and LF replaced by a blank (in place: a text
    //! moved in costs no copy).
    static XString WithoutLineBreaks(XString text);
};
