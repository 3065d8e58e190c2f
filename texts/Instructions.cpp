#include "texts/Instructions.h"

#include <cstdio>

namespace kalvoro {

namespace {

// Eight upper-case hex digits; the text in front already carries the "0x".
std::string Address(uint32_t value) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(value));
    return buffer;
}

// One template, so that a translation keeps its numbers where the system put them. Lines are
// joined by "\n" here and by CR LF in the text shown.
const char* const Template = QT_TRANSLATE_NOOP(
    "System",
    "А теперь, если вы ещё не раздумали, я расскажу принцип действия.\n"
    "Патч производит следующие действия:\n"
    "1. Удаляет все языки, кроме русского и английского, освобождая таким образом свободное "
    "место. В меню выбора языка все языки (кроме русского) соответствуют английскому, русский "
    "же соответствует русскому.\n"
    "2. За счёт пункта 1 освобождается %1 байт свободного места, начиная с 0x%2.\n"
    "3. Свободное место из пункта 2 заполняется иконками с моим изображением.\n"
    "4. В таблице ссылок на иконки данные изменяются таким образом, что при вызове иконка "
    "берётся из диапазона 0x%2-0x%3, отображается указанным координатам, её цветность "
    "считается равной 16 bit.\n"
    "Как использовать:\n"
    "1. Внимательно прочитать предупреждение красным цветом.\n"
    "2. Выбрать файл с прошивкой.\n"
    "3. Нажать на кнопку «Анализ» или выбрать тип прошивки вручную.\n"
    "4. Нажать на кнопку «Патчить!».\n"
    "5. В программе Samsung Flash Imager начиная со смещения 0x%4 и далее заменить иконки на "
    "понравившиеся вам (на этом шаге необходимо использовать иконки 30x30, 8 bit). Эти иконки "
    "будут отображаться в меню выбора иконки для абонента.\n"
    "6. В той же программе начиная со смещения 0x%5 и далее заменить иконки на понравившиеся "
    "вам (на этом шаге необходимо использовать иконки заданного размера, 16 bit). Эти иконки "
    "будут отображаться соответственно иконкам из шага 5 при входящем звонке абонента.\n"
    "7. Залить прошивку и наслаждаться жизнью.\n"
    "За сим прощаюсь, Varnek. mailto:varnek@example.org\n"
    "Автор программы: Varnek, 2006 год.\n"
    "Thanks to: Alex Example (the initial idea); Sam Sample (hosting); Example Hosting Group "
    "(hosting).");

}  // namespace

TMessage InstructionMessage(const TOffsetsStruct& S) {
    // Unsigned on purpose: a region that ends before it starts shows the wrapped count.
    const uint32_t freeBytes = FreeSpaceBytes(S);
    return Msg("System", Template, std::to_string(freeBytes), Address(S.FreeSpaceStart),
               Address(S.FreeSpaceEnd), Address(S.SmallIconsStart), Address(S.IconDataStart));
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 64);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string InstructionText(const TOffsetsStruct& S) {
    return WithCrLf(InstructionMessage(S).Format());
}

}  // namespace kalvoro
