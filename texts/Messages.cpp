#include "texts/Messages.h"

#include <cstdio>

#include "file/ShownName.h"

namespace kalvoro::msg {

const char* const ApplicationTitle = "Kalvoro";
const char* const SelectFirmware = "Выберите тип прошивки";
const char* const UnknownFirmware =
    "Тип вашей прошивки не определён! Скорее всего, она не поддерживается данной версией патча "
    "(либо она уже пропатчена) !!!";
const char* const FirmwareMismatch =
    "Загруженная прошивка не соответствует выбранному типу или уже пропатчена. Вы уверены, что "
    "нужно продолжать?";
const char* const UpperPatchDone =
    "На первый взгляд всё прошло успешно. Ещё раз подумайте, прежде чем заливать!!!";

std::string Hex(uint64_t value, int digits) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits,
                  static_cast<unsigned long long>(value));
    return buffer;
}

std::string LanguagePatchDone(int32_t count) {
    // The digits run straight into the next word, as the message has always read.
    return std::string("На первый взгляд всё прошло успешно. добавлено ") + std::to_string(count) +
           "иконок. " + "Ещё раз подумайте, прежде чем заливать!!!";
}

std::string PictureVersionUnknown(const std::string& file) {
    return ShownName(file) +
           ": the version is not known: the file carries no version's signature, and no "
           "version's icon table points at 16-bit pictures in its freed region or upper memory.";
}

const char* const MayNotBePatched = "The file may not be patched yet";

std::string NoPictureSlots(const std::string& file, const std::string& version) {
    return "Slots 1-81 of " + ShownName(file) + " (as " + version +
           ") hold no 16-bit picture this tool can read. " + MayNotBePatched + ": patch it first.";
}

}  // namespace kalvoro::msg
