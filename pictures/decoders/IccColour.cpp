/*
 * Turns an ICC profile into the means of bringing an image's pixels to sRGB. An RGB or grey
 * profile made of curves and a matrix becomes lookup tables with a matrix, kept in a small cache
 * shared by all threads; other usable profiles become a LittleCMS transform wrapped in a
 * converter. IccLight tries the cache first, then opens the profile, checks that it suits the
 * pixels, and picks between the two forms. When it fails it returns no light, only a text saying
 * why, taken from LittleCMS's first complaint where there is one.
 */
#include "pictures/decoders/IccColour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <lcms2.h>

#include "pictures/decoders/XyzMatrix.h"

namespace kalvoro {

namespace {

// A context of its own for each profile, so that LittleCMS's complaints come here and never
// to the terminal, and images on other threads do not share one.
struct TContext {
    // LittleCMS keeps this object's address as its user data and gives it back to Log, so the
    // object must stay where it was made; hence no copying.
    TContext() {
        Context = cmsCreateContext(nullptr, this);
        if (Context != nullptr)
            cmsSetLogErrorHandlerTHR(Context, &Log);
    }
    ~TContext() {
        if (Context != nullptr)
            cmsDeleteContext(Context);
    }
    TContext(const TContext&) = delete;
    TContext& operator=(const TContext&) = delete;
    static void Log(cmsContext context, cmsUInt32Number, const char* text) {
        auto* self = static_cast<TContext*>(cmsGetContextUserData(context));
        // Only the first complaint is kept; later ones do not replace it.
        if (self != nullptr && self->Said.empty() && text != nullptr)
            self->Said = text;
    }
    cmsContext Context = nullptr;
    std::string Said;
};

// Closes the profile at the end of the scope. It must be declared after the context the profile
// was opened in, so that it is destroyed before that context.
struct TProfile {
    explicit TProfile(cmsHPROFILE p) : Handle(p) {}
    ~TProfile() {
        if (Handle != nullptr)
            cmsCloseProfile(Handle);
    }
    TProfile(const TProfile&) = delete;
    TProfile& operator=(const TProfile&) = delete;
    cmsHPROFILE Handle;
};

// The columns of a matrix profile's colorants (in the D50 connection space).
std::optional<TMatrix> Colorants(cmsHPROFILE profile) {
    TMatrix m{};
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                     cmsSigBlueColorantTag};
    for (int column = 0; column < 3; ++column) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[column]));
        if (xyz == nullptr)
            return std::nullopt;
        // The matrix is stored row by row, so the red colorant's X, Y and Z go to places 0, 3 and
        // 6.
        m[std::size_t(column)] = xyz->X;
        m[std::size_t(3 + column)] = xyz->Y;
        m[std::size_t(6 + column)] = xyz->Z;
    }
    return m;
}

// The curves and matrix of an RGB or grey profile of matrix and curves, as LittleCMS applies
// them; empty for any other.
std::optional<TLinearLight> MatrixLight(cmsHPROFILE profile, uint32_t space) {
    // A profile may hold a lookup table beside its matrix, and LittleCMS then prefers the table.
    // Such a profile is left to the transform so that both paths give the same colours.
    if (!cmsIsMatrixShaper(profile) || cmsIsCLUT(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT))
        return std::nullopt;
    std::array<const cmsToneCurve*, 3> curves{};
    std::optional<std::array<float, 9>> matrix;
    if (space == cmsSigGrayData) {
        const auto* grey = static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigGrayTRCTag));
        // Grey has one curve, used for all three channels, and needs no matrix, which stays empty.
        curves = {grey, grey, grey};
    } else {
        curves = {static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigRedTRCTag)),
                  static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigGreenTRCTag)),
                  static_cast<const cmsToneCurve*>(cmsReadTag(profile, cmsSigBlueTRCTag))};
        const std::optional<TMatrix> source = Colorants(profile);
        const TProfile srgb(cmsCreate_sRGBProfile());
        const std::optional<TMatrix> target = Colorants(srgb.Handle);
        matrix = ToSrgbMatrix(source, target);
        if (!matrix)
            return std::nullopt;
    }
    // A missing curve must be caught before the evaluation below, which needs a real one. The
    // empty result sends the profile on to the transform in IccLight.
    for (const cmsToneCurve* c : curves)
        if (c == nullptr)
            return std::nullopt;
    // One table of 65536 entries per channel, one after another, 786432 bytes in all with 4-byte
    // floats. Entry v holds the curve at v / 65535, so an 8-bit 128 widened to 32896 finds the
    // curve at 128 / 255.
    auto tables = std::make_shared<std::vector<float>>(3 * 65536);
    for (std::size_t channel = 0; channel < 3; ++channel)
        for (std::size_t v = 0; v < 65536; ++v)
            (*tables)[channel * 65536 + v] =
                cmsEvalToneCurveFloat(curves[channel], cmsFloat32Number(v / 65535.0));
    const float* t = tables->data();
    // The three pointers lead into the vector, which is handed over with them: they are valid only
    // while something still owns it.
    return TLinearLight{{t, t + 65536, t + 2 * 65536}, matrix, tables, nullptr};
}

// Every pixel through a LittleCMS transform into 16-bit sRGB, the alpha carried over.
class TIccConverter final : public TPixelConverter {
  public:
    TIccConverter(std::unique_ptr<TContext> context, cmsHTRANSFORM transform)
        : context_(std::move(context)), transform_(transform) {}
    // The body runs before the members are destroyed, so the transform goes while its context
    // still exists.
    ~TIccConverter() override { cmsDeleteTransform(transform_); }
    TIccConverter(const TIccConverter&) = delete;
    TIccConverter& operator=(const TIccConverter&) = delete;

    // Needs room for 4 * count values in rgba, and the same kind of pixels the transform was made
    // for. The transform is created without the flag for copying alpha, so the fourth value of
    // each pixel is filled in here.
    void ToSrgb(const void* pixels, TPixels kind, int count, uint16_t* rgba) const override {
        cmsDoTransform(transform_, pixels, rgba, cmsUInt32Number(count));
        if (kind == TPixels::Rgba8) {
            const auto* p = static_cast<const uint8_t*>(pixels);
            // Multiplying by 257 spreads 8 bits over the whole 16-bit range: 255 becomes 65535 and
            // 128 becomes 32896.
            for (int i = 0; i < count; ++i)
                rgba[4 * i + 3] = uint16_t(p[4 * i + 3] * 257);
        } else if (kind == TPixels::Rgba16) {
            const auto* p = static_cast<const uint16_t*>(pixels);
            for (int i = 0; i < count; ++i)
                rgba[4 * i + 3] = p[4 * i + 3];
        } else {
            // These pixels have no alpha and come out opaque; the fourth channel of CMYK is black
            // ink, already used by the transform.
            for (int i = 0; i < count; ++i)
                rgba[4 * i + 3] = 65535;
        }
    }

  private:
    std::unique_ptr<TContext> context_;  // outlives the transform made in it
    cmsHTRANSFORM transform_;
};

// LittleCMS's description of the pixels handed over.
cmsUInt32Number InputFormat(TIccPixels pixels, TPixels kind) {
    // The layout must match the pixels in memory exactly, since LittleCMS steps from pixel to
    // pixel by it. EXTRA_SH counts channels that are stepped over: for grey held as RGBA, 1 is
    // read and 3 skipped.
    const bool deep = kind == TPixels::Rgb16 || kind == TPixels::Rgba16 || kind == TPixels::Cmyk16;
    const bool alpha = kind == TPixels::Rgba8 || kind == TPixels::Rgba16;
    const cmsUInt32Number bytes = BYTES_SH(deep ? 2 : 1);
    switch (pixels) {
        case TIccPixels::Rgb:
            return COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | EXTRA_SH(alpha ? 1 : 0) | bytes;
        case TIccPixels::Grey:
            // The red of each pixel; green, blue (and alpha) skipped.
            return COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(alpha ? 3 : 2) | bytes;
        case TIccPixels::Cmyk:
            return COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | bytes;
        case TIccPixels::CmykInverted:
            // The flavour bit tells LittleCMS that the values are reversed: 0 is full ink and the
            // maximum is none.
            return COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | FLAVOR_SH(1) | bytes;
    }
    return 0;
}

// The profile's space fixes how many channels a transform reads, so a CMYK profile on RGB pixels
// has to be turned down before one is made.
bool Fits(uint32_t space, TIccPixels pixels) {
    switch (pixels) {
        case TIccPixels::Rgb:
            return space == cmsSigRgbData;
        case TIccPixels::Grey:
            return space == cmsSigGrayData;
        case TIccPixels::Cmyk:
        case TIccPixels::CmykInverted:
            return space == cmsSigCmykData;
    }
    return false;
}

std::string Named(uint32_t space) {
    switch (space) {
        case cmsSigRgbData:
            return "RGB";
        case cmsSigGrayData:
            return "grey";
        case cmsSigCmykData:
            return "CMYK";
        default:
            return "other";
    }
}

// The colour space the header names, as a number: a file may name one LittleCMS's enumeration
// has not (held in it, that value would be undefined behaviour).
uint32_t SpaceOf(std::span<const uint8_t> icc) {
    // The space lies at bytes 16 to 19 of the header; "RGB " reads as 0x52474220. A shorter
    // profile gives 0, which matches none of the spaces tested here.
    if (icc.size() < 20)
        return 0;
    return uint32_t(icc[16]) << 24 | uint32_t(icc[17]) << 16 | uint32_t(icc[18]) << 8 | icc[19];
}

struct TCachedLight {
    std::vector<uint8_t> Icc;
    TLinearLight Light;
};

}  // namespace

// Opening the profile is the test that LittleCMS can read it at all; the answer itself comes from
// the header. A zero character stands for both an unreadable profile and another colour space.
char IccPixelsOf(std::span<const uint8_t> icc) {
    const TContext context;
    const TProfile profile(
        cmsOpenProfileFromMemTHR(context.Context, icc.data(), cmsUInt32Number(icc.size())));
    if (profile.Handle == nullptr)
        return '\0';
    switch (SpaceOf(icc)) {
        case cmsSigRgbData:
            return 'R';
        case cmsSigGrayData:
            return 'G';
        case cmsSigCmykData:
            return 'C';
        default:
            return '\0';
    }
}

TIccLight IccLight(std::span<const uint8_t> icc, TIccPixels pixels, TPixels kind) {
    // Photos of one camera share their profile: its curves are made once.
    static std::mutex mutex;
    // Read and changed only under the mutex. Entries stand in the order they were added, and a hit
    // does not move them.
    static std::vector<TCachedLight> cache;
    const bool rgbLike = pixels == TIccPixels::Rgb || pixels == TIccPixels::Grey;
    if (rgbLike) {
        const std::lock_guard lock(mutex);
        for (const TCachedLight& c : cache)
            if (std::equal(c.Icc.begin(), c.Icc.end(), icc.begin(), icc.end()))
                return {c.Light, {}};
    }
    // Held on the heap because ownership may pass to the converter below, while the address
    // LittleCMS was given must not change.
    auto context = std::make_unique<TContext>();
    if (context->Context == nullptr)
        return {std::nullopt, "out of memory"};
    const TProfile profile(
        cmsOpenProfileFromMemTHR(context->Context, icc.data(), cmsUInt32Number(icc.size())));
    if (profile.Handle == nullptr)
        return {std::nullopt, context->Said.empty() ? "LittleCMS cannot read it" : context->Said};
    const uint32_t space = SpaceOf(icc);
    if (!Fits(space, pixels))
        return {std::nullopt, "a profile for " + Named(space) + " pixels"};
    if (rgbLike) {
        if (std::optional<TLinearLight> light = MatrixLight(profile.Handle, space)) {
            // The tables are already built when the lock is taken, so other threads wait only for
            // the insertion.
            const std::lock_guard lock(mutex);
            // Holds at most 8 profiles; the one added first makes room for the ninth.
            if (cache.size() >= 8)
                cache.erase(cache.begin());
            // The cache takes its copy before the light is moved into the result on the next line.
            cache.push_back({std::vector<uint8_t>(icc.begin(), icc.end()), *light});
            return {std::move(light), {}};
        }
    }
    const TProfile srgb(cmsCreate_sRGBProfileTHR(context->Context));
    const cmsHTRANSFORM transform =
        cmsCreateTransformTHR(context->Context, profile.Handle, InputFormat(pixels, kind),
                              srgb.Handle, TYPE_RGBA_16, INTENT_PERCEPTUAL, 0);
    if (transform == nullptr)
        return {std::nullopt,
                context->Said.empty() ? "LittleCMS cannot convert from it" : context->Said};
    // The converter's output is already 16-bit sRGB, so the light that goes with it is that of
    // sRGB and not of the profile.
    TLinearLight light = SrgbLight();
    // The converter takes over the context along with the transform. The two profiles are closed
    // on return while that context is still alive, and the finished transform no longer needs
    // them.
    light.Convert = std::make_shared<TIccConverter>(std::move(context), transform);
    return {std::move(light), {}};
}

}  // namespace kalvoro
