// Reading numbers from the text of property lists and brace forms.
#pragma once

namespace kovra::utils {

// Reads a decimal number keeping at most 7 digits after the point (the text is cut, not rounded),
// independently of the process locale. An exponent after the digits is kept. Null reads as 0.
double atof(const char* text);

} // namespace kovra::utils
