<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>File</name>
    <message>
        <source>Stream read error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stream write error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid stream position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The process cannot access the file because it is being used by another process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot set the size of file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: the file is read-only. Clear its read-only attribute (in its Properties, or with attrib -r &quot;%2&quot;) and try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; was changed by another program after it was identified; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file was replaced while it was being opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file was replaced while it was being patched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write the result to &quot;%1&quot;: that file exists already. Name a file that does not exist yet, or remove it first; &quot;%2&quot; was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot keep the original of &quot;%1&quot; as &quot;%2&quot;. %3; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verification of file &quot;%1&quot; failed: what was read back from the disk differs from what was written, first at offset %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verification of file &quot;%1&quot; failed: what was read back from the disk differs from what was written, first at offset %2 (%3). The original is kept as &quot;%4&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read back file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot replace file &quot;%1&quot;. %2; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot replace file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot rename file &quot;%1&quot; to &quot;%2&quot;. %3; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot restore file &quot;%1&quot;: it has %n hard links, and restoring it would split them (the other names would keep the patched contents). Remove its other names and restore again; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot patch file &quot;%1&quot;: it has %n hard links, and a patch would split them (the other names would keep the old contents). Copy the file and patch the copy; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a symbolic link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>has %n names (another name could change it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>belongs to user %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>was replaced while it was looked at</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot patch file &quot;%1&quot;: its backup &quot;%2&quot; exists already and %3, so it cannot be kept as the original. Move it away, or patch without a backup (--no-backup); the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot restore file &quot;%1&quot; from &quot;%2&quot;: the backup %3, so it cannot be the original; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot restore file &quot;%1&quot;: &quot;%2&quot; exists already, and a restore keeps the file it replaces under that name. Move it away, or restore without keeping the file (--no-backup); the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot patch file &quot;%1&quot; without changing its owner: it belongs to user %2 and group %3, and this user (%4) cannot give the patched copy that owner (%5). Patch it as its owner or as root; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot patch file &quot;%1&quot; without changing its permissions: the patched copy cannot be given its mode %2 (%3). Patch it as its owner or as root; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it came out %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot patch file &quot;%1&quot; without losing its extended attribute &quot;%2&quot;: it cannot be given to the patched copy (%3). Patch it as root, or copy the file without that attribute and patch the copy; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot change file &quot;%1&quot; without losing its %2: it cannot be given to the new copy (%3). Try again as an administrator, or copy the file without it and change the copy; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>access list (its permissions)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; attribute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>attributes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>creation time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>alternate data stream &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>alternate data streams</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>compression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>encryption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the new copy came out without it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot patch file &quot;%1&quot;: its folder &quot;%2&quot; cannot be written (%3). A patch writes the new contents beside the file and then puts them in its place: make the folder writable, or copy the file into a folder you can write and patch the copy; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create a new file in folder &quot;%1&quot; for the patched contents of &quot;%2&quot;. %3; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write the patched copy of file &quot;%1&quot;. %2. A patch writes a complete new copy of the file (%3 bytes) beside it before it replaces it: free that much room on its disk and patch again; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write the patched copy of file &quot;%1&quot;. %2; the file was not changed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Patch</name>
    <message>
        <source>its language table at %1 is the one the language patch writes for %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its icon table at %1 points into the region the language patch frees in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The languages of file &quot;%1&quot; have already been removed: %2. Removing them again would corrupt the file, so the language patch is not applied; the upper-memory patch can still be applied to it</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Pictures</name>
    <message>
        <source>%1: the version is not known: the file carries no version&apos;s signature, and no version&apos;s icon table points at 16-bit pictures in its freed region or upper memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file may not be patched yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slots 1-81 of %1 (as %2) hold no 16-bit picture this tool can read. %3: patch it first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create folder &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>System</name>
    <message>
        <source>А теперь, если вы ещё не раздумали, я расскажу принцип действия.
Патч производит следующие действия:
1. Удаляет все языки, кроме русского и английского, освобождая таким образом свободное место. В меню выбора языка все языки (кроме русского) соответствуют английскому, русский же соответствует русскому.
2. За счёт пункта 1 освобождается %1 байт свободного места, начиная с 0x%2.
3. Свободное место из пункта 2 заполняется иконками с моим изображением.
4. В таблице ссылок на иконки данные изменяются таким образом, что при вызове иконка берётся из диапазона 0x%2-0x%3, отображается указанным координатам, её цветность считается равной 16 bit.
Как использовать:
1. Внимательно прочитать предупреждение красным цветом.
2. Выбрать файл с прошивкой.
3. Нажать на кнопку «Анализ» или выбрать тип прошивки вручную.
4. Нажать на кнопку «Патчить!».
5. В программе Samsung Flash Imager начиная со смещения 0x%4 и далее заменить иконки на понравившиеся вам (на этом шаге необходимо использовать иконки 30x30, 8 bit). Эти иконки будут отображаться в меню выбора иконки для абонента.
6. В той же программе начиная со смещения 0x%5 и далее заменить иконки на понравившиеся вам (на этом шаге необходимо использовать иконки заданного размера, 16 bit). Эти иконки будут отображаться соответственно иконкам из шага 5 при входящем звонке абонента.
7. Залить прошивку и наслаждаться жизнью.
За сим прощаюсь, Varnek. mailto:varnek@example.org
Автор программы: Varnek, 2006 год.
Thanks to: Alex Example (the initial idea); Sam Sample (hosting); Example Hosting Group (hosting).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выберите тип прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тип вашей прошивки не определён! Скорее всего, она не поддерживается данной версией патча (либо она уже пропатчена) !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Загруженная прошивка не соответствует выбранному типу или уже пропатчена. Вы уверены, что нужно продолжать?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>На первый взгляд всё прошло успешно. Ещё раз подумайте, прежде чем заливать!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>На первый взгляд всё прошло успешно. добавлено %nиконок. Ещё раз подумайте, прежде чем заливать!!!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TPicturesWindow</name>
    <message>
        <source>Ячейка %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть файл прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ячейки 01–81</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ячейки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбранная ячейка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбранная ячейка крупно</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обрезку можно сдвинуть мышью и увеличить колесом</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Как фото приводится к размеру ячейки:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Как цвета фото сводятся к 65 536 цветам телефона (16 бит), в предпросмотре и при записи:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Увеличение обрезанного кадра: 100 % — фото заполняет ячейку, до 400 %. Колесо мыши над картинкой делает то же</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Какую часть фото оставить: влево — ближе к левому краю, вправо — к правому. Можно тянуть картинку мышью</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Какую часть фото оставить: влево — ближе к верхнему краю, вправо — к нижнему. Можно тянуть картинку мышью</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбрать фото для ячейки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вернуть встроенную картинку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отменить последнее изменение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Экспорт ячейки в PNG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Экспорт всех ячеек в PNG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить изменения в файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Загрузка фото</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Изображения (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kalvoro</name>
    <message>
        <source>нет места: при удалении языков %1×%2 помещается %3 %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>картинка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>картинки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>картинок</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файл не пропатчен: здесь иконка самой прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>данные картинки выходят за конец файла</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>здесь иконка прошивки, не 16-битная картинка</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
