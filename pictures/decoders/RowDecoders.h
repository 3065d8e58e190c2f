#pragma once
// The row decoders behind OpenRowDecoder, one file each, built with their libraries only
// (KALVORO_WITH_ROW_DECODE): null when the file's header or layout is not one read here.

#include <QIODevice>
#include <memory>

#include "pictures/decoders/RowDecode.h"

namespace kalvoro {

// broken: libpng's words when it finds the header broken.
std::unique_ptr<TRowDecoder> OpenPngRows(QIODevice& file, std::string& broken);  // RowDecodePng.cpp
std::unique_ptr<TRowDecoder> OpenTiffRows(QIODevice& file);  // RowDecodeTiff.cpp
std::unique_ptr<TRowDecoder> OpenWebpRows(QIODevice& file);  // RowDecodeWebp.cpp

// A decoder of that class for the file, when its Open() takes it.

template <class TDecoder>
std::unique_ptr<TRowDecoder> Opened(QIODevice& file) {
    auto decoder = std::make_unique<TDecoder>(file);
    if (decoder->Open())
        return decoder;
    return nullptr;
}

}  // namespace kalvoro
