#pragma once
// Image files as a hostile user makes them: a decoder's time or memory driven by what the file
// declares, formats that are not read, damage the decoders pass over. Written here, for the
// picture tests and for the benchmark that runs each under /usr/bin/time (tools/measure).

#include <string>
#include <vector>

namespace kalvoro::testing {

struct THostilePhoto {
    const char* Name;  // what it is
    const char* File;  // a file name, its extension as such a file has it
    void (*Write)(const std::string& path);
};

// All of them, in a fixed order.
const std::vector<THostilePhoto>& HostilePhotos();

// The one called File.
const THostilePhoto& HostilePhoto(const std::string& file);

}  // namespace kalvoro::testing
