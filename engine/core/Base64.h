// Decoding of base64 text, as used for textures embedded in particle descriptions.
#pragma once

namespace kovra {

// Decodes `in` into a buffer allocated with malloc and stored in *out, which the caller releases with free
// whenever it is not null. Returns the number of bytes decoded; on an error it prints a message, sets *out to
// null and returns 0.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Decodes the standard alphabet, skipping bytes outside it and stopping at the first "=". `output` must hold
// at least inputLength * 3 / 4 bytes, which always suffices. Returns 0 on success and 1 on error; the bytes
// decoded are counted in *outputLength either way.
int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength);

} // namespace kovra
