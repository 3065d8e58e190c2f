// The TIFF row decoder on arbitrary bytes, within the size the codec allows before it decodes:
// a decoder only for a size it can give, its rows averaged to finite light between black and
// white (alpha laid on black), or a reason; the same averages again from a second decoder.
#include <QBuffer>
#include <QByteArray>
#include <cmath>
#include <string>
#include <vector>

#include "pictures/decoders/RowDecoders.h"
#include "tests/fuzz/FuzzImage.h"

using namespace kalvoro;

namespace {

// The averages of the whole image in 4 x 4 pixels; empty when the decoder refuses.
std::vector<float> Averages(const QByteArray& bytes, bool& opened, std::string& why) {
    QByteArray copy = bytes;
    QBuffer file(&copy);
    file.open(QIODevice::ReadOnly);
    const std::unique_ptr<TRowDecoder> decoder = OpenTiffRows(file);
    opened = decoder != nullptr;
    if (!decoder)
        return {};
    const QSize size = decoder->Size();
    FUZZ_CHECK(size.width() > 0 && size.height() > 0);
    const QRect clip(QPoint(0, 0), size);
    // The codec refuses larger ones before decoding (LoadRows); a small bound keeps runs fast.
    if (std::size_t(size.width()) * std::size_t(size.height()) > (std::size_t{1} << 20) ||
        decoder->Bytes(clip, size) > (std::size_t{64} << 20))
        return {};
    TAreaAverager averager(0, 0, size.width(), size.height(), 4, 4, SrgbLight());
    if (!decoder->Decode(clip, size, averager, 1, why)) {
        FUZZ_CHECK(!why.empty());
        return {};
    }
    return averager.Result();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bool opened = false;
    std::string why;
    const std::vector<float> light = Averages(bytes, opened, why);
    for (const float v : light)
        FUZZ_CHECK(std::isfinite(v) && v >= -1e-4f && v <= 1.001f);
    bool again = false;
    std::string whyAgain;
    FUZZ_CHECK(Averages(bytes, again, whyAgain) == light && again == opened);
    return 0;
}
