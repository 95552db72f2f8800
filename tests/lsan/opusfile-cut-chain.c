/* libopusfile alone leaves allocations behind when it fails to open for seeking a chain whose last
 * link is cut. No engine code:
 *
 *   clang -fsanitize=address opusfile-cut-chain.c $(pkg-config --cflags --libs opusfile)
 *   ./a.out ../engine/audio/linux/sounds/opusenc-chain.opus 100
 *
 * reports "145 byte(s) leaked in 5 allocation(s)". The file is read whole, less its last bytes. */
#include <opusfile.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE BYTES-TO-CUT\n", argv[0]);
        return 2;
    }
    FILE* whole = fopen(argv[1], "rb");
    if (whole == NULL || fseek(whole, 0, SEEK_END) != 0) {
        return 2;
    }
    const long size = ftell(whole) - atol(argv[2]);
    unsigned char* bytes = malloc(size > 0 ? (size_t)size : 1);
    rewind(whole);
    if (size <= 0 || fread(bytes, 1, (size_t)size, whole) != (size_t)size) {
        return 2;
    }
    fclose(whole);
    int error = 0;
    OggOpusFile* file = op_open_memory(bytes, (size_t)size, &error);
    fprintf(stderr, "op_open_memory: %s, error %d\n", file != NULL ? "opened" : "failed", error);
    if (file != NULL) {
        op_free(file);
    }
    free(bytes);
    return 0;
}
