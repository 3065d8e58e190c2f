// libheif's calls as a module of their own (see CodecPosix.cpp, which opens it).
#include "pictures/decoders/HeifImage.h"

// The module's entry, versioned as the table: raised with every change to THeifCalls or
// THeifFile.
extern "C" __attribute__((visibility("default"))) const kalvoro::THeifCalls* KalvoroHeifCalls2() {
    return &kalvoro::LinkedHeifCalls();
}
