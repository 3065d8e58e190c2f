// floor IMAGE EDITS: the least a durable patch of IMAGE must do, the yardstick of `patch
// languages` (tools/measure). It keeps the original as IMAGE.orig (a hard link, no copy),
// copies the image inside the kernel into an unnamed temporary in the same folder, writes the
// changed ranges over it, flushes it, renames it over IMAGE and flushes the folder.
// EDITS holds the final size (8 bytes) then records of offset (8), length (4) and the bytes,
// little-endian, as tools/measure derives them from a patched copy. No checks beyond the
// system calls' own: this is the floor, not a tool.
#include <fcntl.h>
#include <libgen.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

[[noreturn]] static void die(const char* what) {
    perror(what);
    exit(1);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: floor IMAGE EDITS\n");
        return 2;
    }
    static unsigned char edits[1 << 20];
    int e = open(argv[2], O_RDONLY);
    ssize_t n = e < 0 ? -1 : read(e, edits, sizeof edits);
    if (n < 8)
        die("edits");
    close(e);

    char folderName[4096], backup[4096 + 8];
    snprintf(folderName, sizeof folderName, "%s", argv[1]);
    snprintf(backup, sizeof backup, "%s.orig", argv[1]);
    const int folder = open(dirname(folderName), O_RDONLY | O_DIRECTORY);
    const int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (folder < 0 || in < 0 || fstat(in, &st) != 0)
        die("open");
    if (link(argv[1], backup) != 0)
        die("link");
    const int out = openat(folder, ".", O_TMPFILE | O_WRONLY, st.st_mode & 07777);
    if (out < 0)
        die("O_TMPFILE");
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t copied = copy_file_range(in, nullptr, out, nullptr, (size_t)left, 0);
        if (copied <= 0)
            die("copy_file_range");
        left -= copied;
    }
    uint64_t size;
    memcpy(&size, edits, 8);
    for (ssize_t at = 8; at + 12 <= n;) {
        uint64_t offset;
        uint32_t length;
        memcpy(&offset, edits + at, 8);
        memcpy(&length, edits + at + 8, 4);
        if (pwrite(out, edits + at + 12, length, (off_t)offset) != (ssize_t)length)
            die("pwrite");
        at += 12 + length;
    }
    if ((off_t)size != st.st_size && ftruncate(out, (off_t)size) != 0)
        die("ftruncate");
    if (fsync(out) != 0)
        die("fsync");
    char self[64], temporary[4096 + 8];
    snprintf(self, sizeof self, "/proc/self/fd/%d", out);
    snprintf(temporary, sizeof temporary, "%s.new", argv[1]);
    if (linkat(AT_FDCWD, self, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) != 0)
        die("linkat");
    if (rename(temporary, argv[1]) != 0)
        die("rename");
    if (fsync(folder) != 0)
        die("fsync folder");
    return 0;
}
