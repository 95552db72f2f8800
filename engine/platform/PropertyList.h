// The one XML property-list reader and writer: text in, values out, and back. Shared by the file
// layer, the defaults store and the asset generator.
#pragma once

#include "engine/core/Value.h"
#include "engine/platform/PropertyListEntries.h"

#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Reading types each element by its tag:
//   <string>                  STRING
//   <integer>                 INTEGER: decimal or 0x-hexadecimal, read as 64 bits and then cut to
//                             its low 32 bits, as the platform's conversion did (2^32 + 5 gives 5,
//                             2^31 gives -2^31)
//   <real>                    DOUBLE (also "nan", "inf", "+infinity" and the like)
//   <true/>, <false/>         BOOLEAN
//   <dict>, <array>           MAP, VECTOR
//   <date>, <data>            skipped: the key is not entered, the element not appended
// Of equal keys in one dictionary the last wins. Containers nest at most
// limits::kMaxNestingDepth deep (and the XML parser allows fewer elements still). Anything else,
// such as an unknown tag, a number that does not parse, or a key without a value, makes the whole
// text unreadable. Text keeps its white space, except that text of blanks alone reads as empty
// (the XML parser drops it; the writer puts such text in a CDATA section, which keeps it), and
// line breaks read as "\n", as XML has them.

// The root value of a property-list text (the root element of <plist>, or a bare root element), or
// of a binary property list ("bplist00", read as BinaryPropertyList.h says, into the same kinds).
// NONE when the text is unreadable or its root is skipped.
Value parsePropertyList(std::string_view text);

// True, with `out` replaced, when the text is readable and its root is a dictionary (an array).
// Otherwise `out` is left as it was.
bool readPropertyList(std::string_view text, ValueMap& out);
bool readPropertyList(std::string_view text, ValueVector& out);

// As readPropertyList for a dictionary, except that an entry of the root whose value does not read (a
// number that does not parse or passes 64 bits, containers nested too deep, in the binary form one that
// would spread past limits::kMaxPropertyListSpread or is damaged) or is skipped (a date, data) is left
// out, added to `unread` with why, instead of making the whole text unreadable: for a store in which one
// value edited wrongly should cost only itself. Of equal keys the last wins here too, and only a key whose
// last value is left out is named. Anything else unreadable (the XML, a key without a value) still fails
// the whole text.
bool readPropertyListEntries(std::string_view text, ValueMap& out, std::vector<UnreadEntry>& unread);

// A complete XML property list with the container at its root. Keys are written in sorted order,
// so equal values give equal text. FLOAT and DOUBLE are both written as <real>, with the shortest
// digits that read back as the same float or double, so a FLOAT comes back as a DOUBLE. NONE,
// BYTE and INT_KEY_MAP values are left out. Text ends at its first NUL character.
std::string writePropertyList(const ValueMap& map);
std::string writePropertyList(const ValueVector& vector);

} // namespace kovra
