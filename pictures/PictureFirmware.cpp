/*
 * Settles a file's firmware version from three sources in a fixed order, the version the user
 * named, the signature and the icon table, and reports which one decided. A later source counts
 * only when the earlier ones gave nothing. Since 0 is a valid index, the tests are for >= 0.
 */
#include "pictures/PictureFirmware.h"

#include "firmware/Identify.h"
#include "patch/Actions.h"
#include "patch/Patched.h"

namespace kalvoro {

TPictureFirmware ResolvePictureFirmware(const TPath& path, int named) {
    if (named >= 0)
        return {named, TVersionSource::Named};
    const TIdentification found = Identify(path);
    if (found.Index >= 0)
        return {found.Index, TVersionSource::Signature};
    if (found.PatchedAs >= 0)
        return {found.PatchedAs, TVersionSource::IconTable};
    return {};
}

TPictureFirmware ResolvePictureFirmware(TStream& stream, int named) {
    if (named >= 0)
        return {named, TVersionSource::Named};
    if (const int found = AnalyzeStream(stream); found >= 0)
        return {found, TVersionSource::Signature};
    if (const int recognized = RecognizeByIconTable(stream); recognized >= 0)
        return {recognized, TVersionSource::IconTable};
    return {};
}

}  // namespace kalvoro
