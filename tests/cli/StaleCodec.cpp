// A picture module as an older build made it: the entry point of an earlier codec version.
extern "C" __attribute__((visibility("default"))) const void* KalvoroImageCodec() {
    return nullptr;
}
