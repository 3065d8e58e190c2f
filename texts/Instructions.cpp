#include "texts/Instructions.h"

#include <cstdio>

namespace kalvoro {

namespace {

const char* const CRLF = "\r\n";

// Eight upper-case hex digits; the text in front already carries the "0x".
std::string Address(uint32_t value) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(value));
    return buffer;
}

}  // namespace

std::string InstructionText(const TOffsetsStruct& S) {
    // Unsigned on purpose: a region that ends before it starts shows the wrapped count.
    const uint32_t freeBytes = FreeSpaceBytes(S);
    const std::string freeStart = Address(S.FreeSpaceStart);

    std::string text;
    text.reserve(4096);
    auto add = [&text](const std::string& piece) { text += piece; };

    add("А теперь, если вы ещё не раздумали, я расскажу принцип действия.\r\n"
        "Патч производит следующие действия:\r\n"
        "1. Удаляет все языки, кроме русского и английского, освобождая таким образом свободное "
        "место. В меню выбора языка все языки (кроме русского) соответствуют английскому, русский "
        "же соответствует русскому.\r\n"
        "2. За счёт пункта 1 освобождается ");
    add(std::to_string(freeBytes));
    add(" байт свободного места, начиная с 0x");
    add(freeStart);
    add(".");
    add(CRLF);
    add("3. Свободное место из пункта 2 заполняется иконками с моим изображением.");
    add(CRLF);
    add("4. В таблице ссылок на иконки данные изменяются таким образом, что при ");
    add("вызове иконка берётся из диапазона 0x");
    add(freeStart);
    add("-0x");
    add(Address(S.FreeSpaceEnd));
    add(", отображается указанным координатам, её цветность ");
    add("считается равной 16 bit.");
    add(CRLF);
    add("Как использовать:");
    add(CRLF);
    add("1. Внимательно прочитать предупреждение красным цветом.");
    add(CRLF);
    add("2. Выбрать файл с прошивкой.");
    add(CRLF);
    add("3. Нажать на кнопку «Анализ» или выбрать тип прошивки вручную.");
    add(CRLF);
    add("4. Нажать на кнопку «Патчить!».");
    add(CRLF);
    add("5. В программе Samsung Flash Imager начиная со смещения 0x");
    add(Address(S.SmallIconsStart));
    const std::string replaceIcons =
        " и далее заменить иконки на понравившиеся вам (на этом шаге необходимо ";
    add(replaceIcons);
    add("использовать иконки 30x30, 8 bit). Эти иконки будут отображаться в меню ");
    add("выбора иконки для абонента.");
    add(CRLF);
    add("6. В той же программе начиная со смещения 0x");
    add(Address(S.IconDataStart));
    add(replaceIcons);
    add("использовать иконки заданного размера, 16 bit). Эти иконки будут ");
    add("отображаться соответственно иконкам из шага 5 при входящем звонке ");
    add("абонента.");
    add(CRLF);
    add("7. Залить прошивку и наслаждаться жизнью.");
    add(CRLF);
    add("За сим прощаюсь, Varnek. mailto:varnek@example.org");
    add(CRLF);
    add("Автор программы: Varnek, 2006 год.");
    add(CRLF);
    add("Thanks to: ");
    add("Alex Example (the initial idea); ");
    add("Sam Sample (hosting); ");
    add("Example Hosting Group (hosting).");
    return text;
}

}  // namespace kalvoro
