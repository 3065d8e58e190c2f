#include "texts/Messages.h"

#include <cstdio>

namespace kalvoro::msg {

// The extern declarations in the header give these const pointers external linkage; without them
// each would be local to this file.
const char* const ApplicationTitle = "Kalvoro";
const char* const SelectFirmware = QT_TRANSLATE_NOOP("System", "Выберите тип прошивки");
const char* const UnknownFirmware = QT_TRANSLATE_NOOP(
    "System",
    "Тип вашей прошивки не определён! Скорее всего, она не поддерживается данной версией патча "
    "(либо она уже пропатчена) !!!");
const char* const FirmwareMismatch = QT_TRANSLATE_NOOP(
    "System",
    "Загруженная прошивка не соответствует выбранному типу или уже пропатчена. Вы уверены, что "
    "нужно продолжать?");
const char* const UpperPatchDone = QT_TRANSLATE_NOOP(
    "System", "На первый взгляд всё прошло успешно. Ещё раз подумайте, прежде чем заливать!!!");

std::string Hex(uint64_t value, int digits) {
    char buffer[24];
    // The width counts digits without the prefix, and it pads but never cuts: 0x1F000 becomes
    // 0x0001F000 at 8 digits and stays 0x1F000 at 4. The buffer has room for the prefix, 21 digits
    // and the terminator.
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits,
                  static_cast<unsigned long long>(value));
    return buffer;
}

TMessage LanguagePatchDone(int32_t count) {
    // The digits run straight into the next word, as the message has always read; the count
    // picks only the English translation's plural.
    return MsgN("System",
                QT_TRANSLATE_N_NOOP("System",
                                    "На первый взгляд всё прошло успешно. добавлено "
                                    "%nиконок. Ещё раз подумайте, прежде чем заливать!!!"),
                count);
}

TMessage PictureVersionUnknown(const std::string& file) {
    return Msg("Pictures",
               QT_TRANSLATE_NOOP("Pictures",
                                 "%1: the version is not known: the file carries no version's "
                                 "signature, and no version's icon table points at 16-bit "
                                 "pictures in its freed region or upper memory."),
               file);
}

const char* const MayNotBePatched =
    QT_TRANSLATE_NOOP("Pictures", "The file may not be patched yet");

TMessage NoPictureSlots(const std::string& file, const std::string& version) {
    return Msg("Pictures",
               QT_TRANSLATE_NOOP("Pictures",
                                 "Slots 1-81 of %1 (as %2) hold no 16-bit picture "
                                 "this tool can read. %3: patch it first."),
               file, version, Msg("Pictures", MayNotBePatched));
}

}  // namespace kalvoro::msg
