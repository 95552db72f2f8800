/* libvorbisfile alone leaves an allocation behind when it fails to open for seeking a chain whose
 * last link is cut. No engine code:
 *
 *   clang -fsanitize=address vorbisfile-cut-chain.c $(pkg-config --cflags --libs vorbisfile)
 *   ./a.out ../engine/audio/linux/sounds/oggenc-chain.ogg 500
 *
 * reports "8 byte(s) leaked in 1 allocation(s)". The file is read whole, less its last bytes. */
#include <vorbis/vorbisfile.h>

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
    char* bytes = malloc(size > 0 ? (size_t)size : 1);
    rewind(whole);
    if (size <= 0 || fread(bytes, 1, (size_t)size, whole) != (size_t)size) {
        return 2;
    }
    fclose(whole);
    FILE* cut = fmemopen(bytes, (size_t)size, "rb");
    OggVorbis_File file;
    const int result = ov_open_callbacks(cut, &file, NULL, 0, OV_CALLBACKS_DEFAULT);
    fprintf(stderr, "ov_open_callbacks: %d\n", result);
    if (result == 0) {
        ov_clear(&file);
    } else {
        fclose(cut);
    }
    free(bytes);
    return 0;
}
