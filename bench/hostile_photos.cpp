// Writes the hostile image files of tests/support/HostilePhotos.h into a folder, one name a
// line on stdout, for tools/measure to run each under /usr/bin/time.

#include <cstdio>
#include <exception>
#include <string>

#include "tests/support/HostilePhotos.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostile_photos FOLDER\n");
        return 2;
    }
    try {
        for (const auto& photo : kalvoro::testing::HostilePhotos()) {
            photo.Write(std::string(argv[1]) + "/" + photo.File);
            std::printf("%s\t%s\n", photo.File, photo.Name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hostile_photos: %s\n", e.what());
        return 1;
    }
    return 0;
}
