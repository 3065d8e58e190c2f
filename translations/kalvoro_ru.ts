<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ru">
<context>
    <name>File</name>
    <message>
        <source>Stream read error</source>
        <translation>Stream read error</translation>
    </message>
    <message>
        <source>Stream write error</source>
        <translation>Stream write error</translation>
    </message>
    <message>
        <source>Cannot open file "%1". %2</source>
        <translation>Cannot open file "%1". %2</translation>
    </message>
    <message>
        <source>Cannot create file "%1". %2</source>
        <translation>Не удаётся создать файл "%1". %2</translation>
    </message>
    <message>
        <source>Invalid stream position</source>
        <translation>Недопустимая позиция в потоке</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Это не обычный файл</translation>
    </message>
    <message>
        <source>The process cannot access the file because it is being used by another process</source>
        <translation>Процесс не может получить доступ к файлу, так как он занят другим процессом</translation>
    </message>
    <message>
        <source>Cannot set the size of file "%1". %2</source>
        <translation>Не удаётся задать размер файла "%1". %2</translation>
    </message>
    <message>
        <source>%1: the file is read-only. Clear its read-only attribute (in its Properties, or with attrib -r "%2") and try again</source>
        <translation>%1: файл только для чтения. Снимите атрибут «только чтение» (в его свойствах или командой attrib -r "%2") и повторите</translation>
    </message>
    <message>
        <source>Cannot read file "%1": it is %2 bytes, more than can be held in memory at once, and far larger than any firmware image; nothing was written</source>
        <translation>Не удалось прочитать файл "%1": в нём %2 байт, больше, чем помещается в память за один раз, и намного больше любой прошивки; ничего не записано</translation>
    </message>
    <message>
        <source>The file "%1" was changed by another program after it was identified; nothing was written</source>
        <translation>Файл "%1" изменён другой программой после определения; ничего не записано</translation>
    </message>
    <message>
        <source>The file was replaced while it was being opened</source>
        <translation>Файл был заменён, пока его открывали</translation>
    </message>
    <message>
        <source>The file was replaced while it was being patched</source>
        <translation>Файл был заменён во время патча</translation>
    </message>
    <message>
        <source>Cannot write the result to "%1": that file exists already. Name a file that does not exist yet, or remove it first; "%2" was not changed</source>
        <translation>Нельзя записать результат в "%1": такой файл уже есть. Укажите несуществующий файл или сначала удалите этот; "%2" не изменён</translation>
    </message>
    <message>
        <source>Cannot keep the original of "%1" as "%2". %3; the file was not changed</source>
        <translation>Не удаётся сохранить исходный "%1" как "%2". %3; файл не изменён</translation>
    </message>
    <message>
        <source>Verification of file "%1" failed: what was read back from the disk differs from what was written, first at offset %2 (%3)</source>
        <translation>Проверка файла "%1" не прошла: прочитанное с диска отличается от записанного, впервые по смещению %2 (%3)</translation>
    </message>
    <message>
        <source>Verification of file "%1" failed: what was read back from the disk differs from what was written, first at offset %2 (%3). The original is kept as "%4"</source>
        <translation>Проверка файла "%1" не прошла: прочитанное с диска отличается от записанного, впервые по смещению %2 (%3). Исходный файл сохранён как "%4"</translation>
    </message>
    <message>
        <source>Cannot read back file "%1". %2</source>
        <translation>Не удаётся прочитать обратно файл "%1". %2</translation>
    </message>
    <message>
        <source>Cannot replace file "%1". %2; the file was not changed</source>
        <translation>Не удаётся заменить файл "%1". %2; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot replace file "%1". %2</source>
        <translation>Не удаётся заменить файл "%1". %2</translation>
    </message>
    <message>
        <source>Cannot rename file "%1" to "%2". %3; the file was not changed</source>
        <translation>Не удаётся переименовать файл "%1" в "%2". %3; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot restore file "%1": it has %n hard links, and restoring it would split them (the other names would keep the patched contents). Remove its other names and restore again; the file was not changed</source>
        <translation>Нельзя восстановить файл "%1": у него %n жёсткая ссылка, и восстановление разделило бы их (другие имена сохранили бы пропатченное содержимое). Удалите другие его имена и повторите; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot patch file "%1": it has %n hard links, and a patch would split them (the other names would keep the old contents). Copy the file and patch the copy; the file was not changed</source>
        <translation>Нельзя пропатчить файл "%1": у него %n жёсткая ссылка, и патч разделил бы их (другие имена сохранили бы прежнее содержимое). Скопируйте файл и пропатчьте копию; файл не изменён</translation>
    </message>
    <message>
        <source>is a symbolic link</source>
        <translation>— символическая ссылка</translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation>— папка</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>— не обычный файл</translation>
    </message>
    <message>
        <source>has %n names (another name could change it)</source>
        <translation>имеет %n имя (через другое имя его можно изменить)</translation>
    </message>
    <message>
        <source>belongs to user %1</source>
        <translation>принадлежит пользователю %1</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>не читается (%1)</translation>
    </message>
    <message>
        <source>was replaced while it was looked at</source>
        <translation>был заменён во время проверки</translation>
    </message>
    <message>
        <source>Cannot restore file "%1" from "%2": the backup %3, so it cannot be the original; the file was not changed</source>
        <translation>Нельзя восстановить файл "%1" из "%2": копия %3, поэтому она не может быть исходным файлом; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot patch file "%1" without changing its owner: it belongs to user %2 and group %3, and this user (%4) cannot give the patched copy that owner (%5). Patch it as its owner or as root; the file was not changed</source>
        <translation>Нельзя пропатчить файл "%1", не сменив владельца: он принадлежит пользователю %2 и группе %3, а этот пользователь (%4) не может дать пропатченной копии этого владельца (%5). Патчите от имени владельца или root; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot patch file "%1" without changing its permissions: the patched copy cannot be given its mode %2 (%3). Patch it as its owner or as root; the file was not changed</source>
        <translation>Нельзя пропатчить файл "%1", не изменив права: пропатченной копии нельзя дать режим %2 (%3). Патчите от имени владельца или root; файл не изменён</translation>
    </message>
    <message>
        <source>it came out %1</source>
        <translation>получилось %1</translation>
    </message>
    <message>
        <source>Cannot patch file "%1" without losing its extended attribute "%2": it cannot be given to the patched copy (%3). Patch it as root, or copy the file without that attribute and patch the copy; the file was not changed</source>
        <translation>Нельзя пропатчить файл "%1", не потеряв расширенный атрибут "%2": его нельзя дать пропатченной копии (%3). Патчите от имени root или скопируйте файл без этого атрибута и пропатчьте копию; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot change file "%1" without losing its %2: it cannot be given to the new copy (%3). Try again as an administrator, or copy the file without it and change the copy; the file was not changed</source>
        <translation>Нельзя изменить файл "%1", не потеряв: %2 — это нельзя дать новой копии (%3). Повторите от имени администратора или скопируйте файл без этого и измените копию; файл не изменён</translation>
    </message>
    <message>
        <source>access list (its permissions)</source>
        <translation>список доступа (его права)</translation>
    </message>
    <message>
        <source>"%1" attribute</source>
        <translation>атрибут "%1"</translation>
    </message>
    <message>
        <source>attributes</source>
        <translation>атрибуты</translation>
    </message>
    <message>
        <source>creation time</source>
        <translation>время создания</translation>
    </message>
    <message>
        <source>alternate data stream "%1"</source>
        <translation>альтернативный поток данных "%1"</translation>
    </message>
    <message>
        <source>alternate data streams</source>
        <translation>альтернативные потоки данных</translation>
    </message>
    <message>
        <source>compression</source>
        <translation>сжатие</translation>
    </message>
    <message>
        <source>encryption</source>
        <translation>шифрование</translation>
    </message>
    <message>
        <source>the new copy came out without it</source>
        <translation>новая копия получилась без этого</translation>
    </message>
    <message>
        <source>Cannot patch file "%1": its folder "%2" cannot be written (%3). A patch writes the new contents beside the file and then puts them in its place: make the folder writable, or copy the file into a folder you can write and patch the copy; the file was not changed</source>
        <translation>Нельзя пропатчить файл "%1": в его папку "%2" нельзя писать (%3). Патч записывает новое содержимое рядом с файлом и затем ставит его на место файла: разрешите запись в папку или скопируйте файл в папку, куда можно писать, и пропатчьте копию; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot create a new file in folder "%1" for the patched contents of "%2". %3; the file was not changed</source>
        <translation>Нельзя создать в папке "%1" новый файл для пропатченного содержимого "%2". %3; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot write the patched copy of file "%1". %2. A patch writes a complete new copy of the file (%3 bytes) beside it before it replaces it: free that much room on its disk and patch again; the file was not changed</source>
        <translation>Не удаётся записать пропатченную копию файла "%1". %2. Патч записывает рядом полную новую копию файла (%3 байт), прежде чем заменить его: освободите столько места на диске и повторите; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot write the patched copy of file "%1". %2; the file was not changed</source>
        <translation>Не удаётся записать пропатченную копию файла "%1". %2; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot patch file "%1": its backup "%2" exists already and %3, so it cannot be kept as the original. Move it away; the file was not changed</source>
        <translation>Нельзя пропатчить файл "%1": его копия "%2" уже есть и %3, поэтому она не может быть исходным файлом. Уберите её; файл не изменён</translation>
    </message>
    <message>
        <source>Cannot restore file "%1": "%2" exists already, and a restore keeps the file it replaces under that name. Move it away; the file was not changed</source>
        <translation>Нельзя восстановить файл "%1": "%2" уже есть, а восстановление сохраняет заменяемый файл под этим именем. Уберите его; файл не изменён</translation>
    </message>
</context>
<context>
    <name>Patch</name>
    <message>
        <source>its language table at %1 is the one the language patch writes for %2</source>
        <translation>его таблица языков по адресу %1 — та, что пишет патч удаления языков для %2</translation>
    </message>
    <message>
        <source>its icon table at %1 points into the region the language patch frees in %2</source>
        <translation>его таблица иконок по адресу %1 указывает в область, которую патч удаления языков освобождает в %2</translation>
    </message>
    <message>
        <source>The languages of file "%1" have already been removed: %2. Removing them again would corrupt the file, so the language patch is not applied; the upper-memory patch can still be applied to it</source>
        <translation>Языки файла "%1" уже удалены: %2. Повторное удаление испортило бы файл, поэтому патч удаления языков не применяется; патч верхней памяти к нему применить можно</translation>
    </message>
</context>
<context>
    <name>Pictures</name>
    <message>
        <source>%1: the version is not known: the file carries no version's signature, and no version's icon table points at 16-bit pictures in its freed region or upper memory.</source>
        <translation>%1: версия неизвестна: в файле нет подписи ни одной версии, и ни одна таблица иконок не указывает на 16-битные картинки в освобождённой области или верхней памяти.</translation>
    </message>
    <message>
        <source>The file may not be patched yet</source>
        <translation>Возможно, файл ещё не пропатчен</translation>
    </message>
    <message>
        <source>Slots 1-81 of %1 (as %2) hold no 16-bit picture this tool can read. %3: patch it first.</source>
        <translation>В ячейках 1-81 файла %1 (как %2) нет 16-битных картинок, которые можно прочитать. %3: сначала пропатчите его.</translation>
    </message>
    <message>
        <source>Cannot create folder "%1". %2</source>
        <translation>Не удаётся создать папку "%1". %2</translation>
    </message>
    <message>
        <source>This build of kalvoro-cli has no picture support (built without Qt)</source>
        <translation>Эта сборка kalvoro-cli не работает с картинками (собрана без Qt)</translation>
    </message>
    <message>
        <source>The picture support of Kalvoro cannot be loaded: %1</source>
        <translation>Модуль картинок Kalvoro не загружается: %1</translation>
    </message>
    <message>
        <source>Cannot encode a picture as PNG: %1</source>
        <translation>Не удаётся закодировать картинку в PNG: %1</translation>
    </message>
    <message>
        <source>Cannot write image "%1": %2</source>
        <translation>Не удаётся записать картинку "%1": %2</translation>
    </message>
    <message>
        <source>The file "%1" was changed by another program since it was read; nothing was written</source>
        <translation>Файл "%1" изменён другой программой после чтения; ничего не записано</translation>
    </message>
    <message>
        <source>The icon table is not the one the pictures were prepared for</source>
        <translation>Таблица иконок не та, для которой готовились картинки</translation>
    </message>
    <message>
        <source>%1 images cannot be read on this system (libheif has no %2 decoder)</source>
        <translation>Картинки %1 в этой системе не читаются (у libheif нет декодера %2)</translation>
    </message>
    <message>
        <source>the image has no pixels</source>
        <translation>в картинке нет точек</translation>
    </message>
    <message>
        <source>the decoded image is not the size its header gives</source>
        <translation>размер раскодированной картинки не тот, что указан в её заголовке</translation>
    </message>
    <message>
        <source>Cannot read image "%1": %2</source>
        <translation>Не удаётся прочитать картинку "%1": %2</translation>
    </message>
    <message>
        <source>the %1 image is truncated or corrupt</source>
        <translation>картинка %1 обрезана или повреждена</translation>
    </message>
    <message>
        <source>the %1 image is truncated or corrupt (%2)</source>
        <translation>картинка %1 обрезана или повреждена (%2)</translation>
    </message>
    <message>
        <source>No such file</source>
        <translation>файла нет</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>это папка, а не файл</translation>
    </message>
    <message>
        <source>it is a pipe, not a regular file</source>
        <translation>это канал, а не обычный файл</translation>
    </message>
    <message>
        <source>decoding its %1 x %2 pixels would take %3 MB, more than the %4 MB allowed</source>
        <translation>для раскодирования её %1 x %2 точек нужно %3 МБ, больше допустимых %4 МБ</translation>
    </message>
    <message>
        <source>its image is made of images that are themselves made of others (a grid of grids or the like), which no camera writes</source>
        <translation>её картинка составлена из картинок, которые сами составлены из других (сетка из сеток и тому подобное); так не пишет ни один фотоаппарат</translation>
    </message>
    <message>
        <source>an image it is made of is missing from the file</source>
        <translation>одной из картинок, из которых она составлена, нет в файле</translation>
    </message>
    <message>
        <source>the size of an image it is made of is not given</source>
        <translation>не указан размер одной из картинок, из которых она составлена</translation>
    </message>
    <message>
        <source>its boxes cannot be read (%1)</source>
        <translation>её блоки не читаются (%1)</translation>
    </message>
    <message>
        <source>it is made of more than %1 tiles, which no camera writes</source>
        <translation>она составлена из более чем %1 частей; так не пишет ни один фотоаппарат</translation>
    </message>
    <message>
        <source>it is in the compact HEIF layout (a 'mini' box in place of 'meta'), which is not read</source>
        <translation>она в компактной разметке HEIF (блок «mini» вместо «meta»), которая не читается</translation>
    </message>
    <message>
        <source>it is an image sequence, not a photo</source>
        <translation>это последовательность кадров, а не фотография</translation>
    </message>
    <message>
        <source>it is a HEIF coded as %1 (not read)</source>
        <translation>это HEIF, закодированный в %1 (не читается)</translation>
    </message>
    <message>
        <source>the %1 image cannot be decoded (%2)</source>
        <translation>картинку %1 не удаётся раскодировать (%2)</translation>
    </message>
    <message>
        <source>the %1 image is larger or more complex than libheif reads (%2)</source>
        <translation>картинка %1 больше или сложнее, чем читает libheif (%2)</translation>
    </message>
    <message>
        <source>Image "%1": its colour profile is broken and was ignored (%2)</source>
        <translation>Картинка "%1": её цветовой профиль повреждён и не учтён (%2)</translation>
    </message>
    <message>
        <source>HEIC images are not supported on this system (no HEIC plug-in for Qt)</source>
        <translation>Картинки HEIC в этой системе не поддерживаются (нет модуля HEIC для Qt)</translation>
    </message>
    <message>
        <source>%1 images cannot be read on this system</source>
        <translation>Картинки %1 в этой системе не читаются</translation>
    </message>
    <message>
        <source>the format is unknown; %1</source>
        <translation>формат неизвестен; %1</translation>
    </message>
    <message>
        <source>the %1 format is not read; %2</source>
        <translation>формат %1 не читается; %2</translation>
    </message>
    <message>
        <source>it is a %1-bit JPEG, not read (only 8-bit JPEG is)</source>
        <translation>это %1-битный JPEG, он не читается (читается только 8-битный)</translation>
    </message>
    <message>
        <source>the JPEG image's %1 scans would take too long to decode (%2 blocks to decode, at most %3)</source>
        <translation>раскодирование %1 проходов картинки JPEG заняло бы слишком много времени (блоков: %2, допустимо не больше %3)</translation>
    </message>
    <message>
        <source>the %1 image cannot be decoded: %2</source>
        <translation>картинку %1 не удаётся раскодировать: %2</translation>
    </message>
    <message>
        <source>the %1 image cannot be decoded: %2 (%3)</source>
        <translation>картинку %1 не удаётся раскодировать: %2 (%3)</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>не хватает памяти</translation>
    </message>
    <message>
        <source>Kalvoro reads %1 and %2</source>
        <translation>Kalvoro читает %1 и %2</translation>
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
        <translation>А теперь, если вы ещё не раздумали, я расскажу принцип действия.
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
Thanks to: Alex Example (the initial idea); Sam Sample (hosting); Example Hosting Group (hosting).</translation>
    </message>
    <message>
        <source>Выберите тип прошивки</source>
        <translation>Выберите тип прошивки</translation>
    </message>
    <message>
        <source>Тип вашей прошивки не определён! Скорее всего, она не поддерживается данной версией патча (либо она уже пропатчена) !!!</source>
        <translation>Тип вашей прошивки не определён! Скорее всего, она не поддерживается данной версией патча (либо она уже пропатчена) !!!</translation>
    </message>
    <message>
        <source>Загруженная прошивка не соответствует выбранному типу или уже пропатчена. Вы уверены, что нужно продолжать?</source>
        <translation>Загруженная прошивка не соответствует выбранному типу или уже пропатчена. Вы уверены, что нужно продолжать?</translation>
    </message>
    <message>
        <source>На первый взгляд всё прошло успешно. Ещё раз подумайте, прежде чем заливать!!!</source>
        <translation>На первый взгляд всё прошло успешно. Ещё раз подумайте, прежде чем заливать!!!</translation>
    </message>
    <message numerus="yes">
        <source>На первый взгляд всё прошло успешно. добавлено %nиконок. Ещё раз подумайте, прежде чем заливать!!!</source>
        <translation>
            <numerusform>На первый взгляд всё прошло успешно. добавлено %nиконок. Ещё раз подумайте, прежде чем заливать!!!</numerusform>
            <numerusform>На первый взгляд всё прошло успешно. добавлено %nиконок. Ещё раз подумайте, прежде чем заливать!!!</numerusform>
            <numerusform>На первый взгляд всё прошло успешно. добавлено %nиконок. Ещё раз подумайте, прежде чем заливать!!!</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kalvoro::Dialogs</name>
    <message>
        <source>

Копию исходного файла сделать нельзя, поэтому файл не изменён. Если имя файла слишком длинное, сократите его и повторите.</source>
        <translation>

Копию исходного файла сделать нельзя, поэтому файл не изменён. Если имя файла слишком длинное, сократите его и повторите.</translation>
    </message>
</context>
<context>
    <name>kalvoro::TForm1</name>
    <message>
        <source>Перетащите только один файл прошивки.</source>
        <translation>Перетащите только один файл прошивки.</translation>
    </message>
    <message>
        <source>Перетащите файл прошивки с этого компьютера, а не адрес в сети.</source>
        <translation>Перетащите файл прошивки с этого компьютера, а не адрес в сети.</translation>
    </message>
    <message>
        <source>Это папка. Перетащите сам файл прошивки.</source>
        <translation>Это папка. Перетащите сам файл прошивки.</translation>
    </message>
    <message>
        <source>Выберите файл с прошивкой:</source>
        <translation>Выберите файл с прошивкой:</translation>
    </message>
    <message>
        <source>ВНИМАНИЕ!!! ПАТЧ ПРОИЗВОДИТ СЕРЬЁЗНЫЕ ИЗМЕНЕНИЯ В ПРОШИВКЕ, КОТОРЫЕ МОГУТ ПОВРЕДИТЬ ВАШ ТЕЛЕФОН. ИСПОЛЬЗУЙТЕ ЕГО ТОЛЬКО НА СВОЙ СТРАХ И РИСК. НЕ ИСПОЛЬЗУЙТЕ ЭТОТ ПАТЧ ДВАЖДЫ, Т.К. ИЗМЕНЕНИЯ НЕСИММЕТРИЧНЫ.
АВТОР НИ ЗА КАКИЕ ПОСЛЕДСТВИЯ, СВЯЗАННЫЕ С ИСПОЛЬЗОВАНИЕМ ПАТЧА ОТВЕТСТВЕННОСТИ НЕ НЕСЁТ!!!</source>
        <translation>ВНИМАНИЕ!!! ПАТЧ ПРОИЗВОДИТ СЕРЬЁЗНЫЕ ИЗМЕНЕНИЯ В ПРОШИВКЕ, КОТОРЫЕ МОГУТ ПОВРЕДИТЬ ВАШ ТЕЛЕФОН. ИСПОЛЬЗУЙТЕ ЕГО ТОЛЬКО НА СВОЙ СТРАХ И РИСК. НЕ ИСПОЛЬЗУЙТЕ ЭТОТ ПАТЧ ДВАЖДЫ, Т.К. ИЗМЕНЕНИЯ НЕСИММЕТРИЧНЫ.
АВТОР НИ ЗА КАКИЕ ПОСЛЕДСТВИЯ, СВЯЗАННЫЕ С ИСПОЛЬЗОВАНИЕМ ПАТЧА ОТВЕТСТВЕННОСТИ НЕ НЕСЁТ!!!</translation>
    </message>
    <message>
        <source>Делать иконки размером:</source>
        <translation>Делать иконки размером:</translation>
    </message>
    <message>
        <source>Координаты вывода:</source>
        <translation>Координаты вывода:</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Патчить! (метод удаления языков)</source>
        <translation>Патчить! (метод удаления языков)</translation>
    </message>
    <message>
        <source>Выберите вашу прошивку:</source>
        <translation>Выберите вашу прошивку:</translation>
    </message>
    <message>
        <source>Анализ</source>
        <translation>Анализ</translation>
    </message>
    <message>
        <source>Патчить! (метод харанения в верхней памяти)</source>
        <translation>Патчить! (метод харанения в верхней памяти)</translation>
    </message>
    <message>
        <source>Только для второго способа:</source>
        <translation>Только для второго способа:</translation>
    </message>
    <message>
        <source>Патчить начиная с </source>
        <translation>Патчить начиная с </translation>
    </message>
    <message>
        <source>Патчить</source>
        <translation>Патчить</translation>
    </message>
    <message>
        <source>-ой</source>
        <translation>-ой</translation>
    </message>
    <message>
        <source>штук</source>
        <translation>штук</translation>
    </message>
    <message>
        <source>Картинки абонентов…</source>
        <translation>Картинки абонентов…</translation>
    </message>
    <message>
        <source>Открыть картинки абонентов пропатченного файла в отдельном окне: заменить их своими фото (Ctrl+P)</source>
        <translation>Открыть картинки абонентов пропатченного файла в отдельном окне: заменить их своими фото (Ctrl+P)</translation>
    </message>
    <message>
        <source>Файл с прошивкой</source>
        <translation>Файл с прошивкой</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>Инструкция</source>
        <translation>Инструкция</translation>
    </message>
    <message>
        <source>Патчить! (метод хранения в верхней памяти)</source>
        <translation>Патчить! (метод хранения в верхней памяти)</translation>
    </message>
    <message>
        <source>Ширина иконки</source>
        <translation>Ширина иконки</translation>
    </message>
    <message>
        <source>Высота иконки</source>
        <translation>Высота иконки</translation>
    </message>
    <message>
        <source>X (ширина на высоту)</source>
        <translation>X (ширина на высоту)</translation>
    </message>
    <message>
        <source>Координата Y</source>
        <translation>Координата Y</translation>
    </message>
    <message>
        <source>X (координата X на координату Y)</source>
        <translation>X (координата X на координату Y)</translation>
    </message>
    <message>
        <source>Координата X</source>
        <translation>Координата X</translation>
    </message>
    <message>
        <source>Патчить начиная с</source>
        <translation>Патчить начиная с</translation>
    </message>
    <message>
        <source>Первая иконка</source>
        <translation>Первая иконка</translation>
    </message>
    <message>
        <source>Количество иконок</source>
        <translation>Количество иконок</translation>
    </message>
    <message>
        <source>Вернуть исходный файл…</source>
        <translation>Вернуть исходный файл…</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Вернуть исходный файл?

Файл %1 будет заменён копией %2, сохранённой перед первым изменением. Копия останется на месте.</source>
        <translation>Вернуть исходный файл?

Файл %1 будет заменён копией %2, сохранённой перед первым изменением. Копия останется на месте.</translation>
    </message>
    <message>
        <source>Копии исходного файла %1 нет, файл %2 не изменён.</source>
        <translation>Копии исходного файла %1 нет, файл %2 не изменён.</translation>
    </message>
    <message>
        <source>Файл %1 уже исходный: %2 — второе имя того же файла. Файл не изменён.</source>
        <translation>Файл %1 уже исходный: %2 — второе имя того же файла. Файл не изменён.</translation>
    </message>
    <message>
        <source>%1 — не исходная прошивка этого файла, файл %2 не изменён.</source>
        <translation>%1 — не исходная прошивка этого файла, файл %2 не изменён.</translation>
    </message>
    <message>
        <source> Изменённый файл сохранён как %1.</source>
        <translation> Изменённый файл сохранён как %1.</translation>
    </message>
    <message>
        <source>Файл %1 восстановлен из %2%3.</source>
        <translation>Файл %1 восстановлен из %2%3.</translation>
    </message>
    <message>
        <source>%1, версия %2</source>
        <translation>%1, версия %2</translation>
    </message>
    <message>
        <source>

Патчит прошивку телефона, чтобы он показывал большие картинки абонентов.

Исходный файл сохраняется рядом с ним как ИМЯ.orig (X10XEWK2.bin → X10XEWK2.bin.orig); «Вернуть исходный файл…» в контекстном меню окна ставит его обратно.

То же из командной строки: kalvoro-cli.

Свободная программа под лицензией GNU GPL версии 3 или более поздней (GPL-3.0-or-later).</source>
        <translation>

Патчит прошивку телефона, чтобы он показывал большие картинки абонентов.

Исходный файл сохраняется рядом с ним как ИМЯ.orig (X10XEWK2.bin → X10XEWK2.bin.orig); «Вернуть исходный файл…» в контекстном меню окна ставит его обратно.

То же из командной строки: kalvoro-cli.

Свободная программа под лицензией GNU GPL версии 3 или более поздней (GPL-3.0-or-later).</translation>
    </message>
    <message>
        <source>Выбор языка не сохранён: файл %1 записать нельзя.</source>
        <translation>Выбор языка не сохранён: файл %1 записать нельзя.</translation>
    </message>
    <message>
        <source>Язык окна сменится при следующем запуске Kalvoro.</source>
        <translation>Язык окна сменится при следующем запуске Kalvoro.</translation>
    </message>
    <message>
        <source>Версию файла определить не удалось: это не одна из четырёх известных прошивок.</source>
        <translation>Версию файла определить не удалось: это не одна из четырёх известных прошивок.</translation>
    </message>
    <message>
        <source>Файл — прошивка %1, ещё не пропатченная.</source>
        <translation>Файл — прошивка %1, ещё не пропатченная.</translation>
    </message>
    <message>
        <source>Файл — прошивка %1, уже пропатченная методом хранения в верхней памяти.</source>
        <translation>Файл — прошивка %1, уже пропатченная методом хранения в верхней памяти.</translation>
    </message>
    <message>
        <source>Файл — прошивка %1, уже пропатченная методом удаления языков.</source>
        <translation>Файл — прошивка %1, уже пропатченная методом удаления языков.</translation>
    </message>
    <message>
        <source>Выбрана прошивка %1: если продолжить, файл будет изменён по её адресам.</source>
        <translation>Выбрана прошивка %1: если продолжить, файл будет изменён по её адресам.</translation>
    </message>
    <message>
        <source>Записано по адресам прошивки %1, выбранной вручную. %2</source>
        <translation>Записано по адресам прошивки %1, выбранной вручную. %2</translation>
    </message>
    <message>
        <source>Исходный файл сохранён рядом как %1.</source>
        <translation>Исходный файл сохранён рядом как %1.</translation>
    </message>
    <message>
        <source>Самый первый исходный файл по-прежнему хранится в %1.</source>
        <translation>Самый первый исходный файл по-прежнему хранится в %1.</translation>
    </message>
    <message>
        <source>Вернуть его на место: «Вернуть исходный файл…» в контекстном меню этого окна (правая кнопка мыши).</source>
        <translation>Вернуть его на место: «Вернуть исходный файл…» в контекстном меню этого окна (правая кнопка мыши).</translation>
    </message>
    <message>
        <source>Дальше — свои картинки абонентов: кнопка «Картинки абонентов…».</source>
        <translation>Дальше — свои картинки абонентов: кнопка «Картинки абонентов…».</translation>
    </message>
    <message>
        <source>Нынешний файл тоже сохраняется, но %1 от прошлого возврата уже есть: заменить его нынешним файлом или оставить оба?</source>
        <translation>Нынешний файл тоже сохраняется, но %1 от прошлого возврата уже есть: заменить его нынешним файлом или оставить оба?</translation>
    </message>
    <message>
        <source>Нынешний файл будет сохранён как %1.</source>
        <translation>Нынешний файл будет сохранён как %1.</translation>
    </message>
    <message numerus="yes">
        <source>В окне «Картинки абонентов» не записаны изменения ячеек: %n. В исходный файл их записать нельзя: окно перечитает его, и они пропадут. Чтобы они остались в %1, сначала запишите их (Ctrl+S в том окне).</source>
        <translation>
            <numerusform>В окне «Картинки абонентов» не записаны изменения ячеек: %n. В исходный файл их записать нельзя: окно перечитает его, и они пропадут. Чтобы они остались в %1, сначала запишите их (Ctrl+S в том окне).</numerusform>
            <numerusform>В окне «Картинки абонентов» не записаны изменения ячеек: %n. В исходный файл их записать нельзя: окно перечитает его, и они пропадут. Чтобы они остались в %1, сначала запишите их (Ctrl+S в том окне).</numerusform>
            <numerusform>В окне «Картинки абонентов» не записаны изменения ячеек: %n. В исходный файл их записать нельзя: окно перечитает его, и они пропадут. Чтобы они остались в %1, сначала запишите их (Ctrl+S в том окне).</numerusform>
        </translation>
    </message>
    <message>
        <source>Заменить старый</source>
        <translation>Заменить старый</translation>
    </message>
    <message>
        <source>Оставить оба</source>
        <translation>Оставить оба</translation>
    </message>
    <message>
        <source>Версию копии %1 определить не удалось: это может быть и не исходная прошивка этого файла. Всё же вернуть её на место файла %2?</source>
        <translation>Версию копии %1 определить не удалось: это может быть и не исходная прошивка этого файла. Всё же вернуть её на место файла %2?</translation>
    </message>
    <message>
        <source> Прежний %1 заменить не удалось, он остался на месте.</source>
        <translation> Прежний %1 заменить не удалось, он остался на месте.</translation>
    </message>
    <message>
        <source> Прежний %1 остался на месте.</source>
        <translation> Прежний %1 остался на месте.</translation>
    </message>
    <message>
        <source> Окно «Картинки абонентов» перечитало файл.</source>
        <translation> Окно «Картинки абонентов» перечитало файл.</translation>
    </message>
    <message>
        <source>Резервная копия не сделана: файл уже был изменён, а вернуть можно только исходный.</source>
        <translation>Резервная копия не сделана: файл уже был изменён, а вернуть можно только исходный.</translation>
    </message>
</context>
<context>
    <name>kalvoro::TPicturesWindow</name>
    <message>
        <source>Откройте пропатченный файл прошивки.</source>
        <translation>Откройте пропатченный файл прошивки.</translation>
    </message>
    <message>
        <source>Файл: %1</source>
        <translation>Файл: %1</translation>
    </message>
    <message>
        <source>Картинки абонентов</source>
        <translation>Картинки абонентов</translation>
    </message>
    <message>
        <source>Картинки абонентов — %1</source>
        <translation>Картинки абонентов — %1</translation>
    </message>
    <message>
        <source>Чтение файла…</source>
        <translation>Чтение файла…</translation>
    </message>
    <message>
        <source>Картинки этого файла показать нельзя.
</source>
        <translation>Картинки этого файла показать нельзя.
</translation>
    </message>
    <message>
        <source>Прошивка %1, определена по сигнатуре</source>
        <translation>Прошивка %1, определена по сигнатуре</translation>
    </message>
    <message>
        <source>Прошивка %1, распознана по таблице иконок</source>
        <translation>Прошивка %1, распознана по таблице иконок</translation>
    </message>
    <message>
        <source>Ячеек с картинками: %1. Перетащите фото на ячейку или выберите их кнопкой.</source>
        <translation>Ячеек с картинками: %1. Перетащите фото на ячейку или выберите их кнопкой.</translation>
    </message>
    <message>
        <source>Подождите, пока загрузятся прежние фото.</source>
        <translation>Подождите, пока загрузятся прежние фото.</translation>
    </message>
    <message>
        <source>Фото: %1, а ячеек с %2 по 81 только %3. Ничего не изменено.</source>
        <translation>Фото: %1, а ячеек с %2 по 81 только %3. Ничего не изменено.</translation>
    </message>
    <message>
        <source>
Ничего не изменено</source>
        <translation>
Ничего не изменено</translation>
    </message>
    <message>
        <source>Записано ячеек: %1.</source>
        <translation>Записано ячеек: %1.</translation>
    </message>
    <message>
        <source> Прежний файл сохранён как %1</source>
        <translation> Прежний файл сохранён как %1</translation>
    </message>
    <message>
        <source> Самый первый файл остаётся в %1</source>
        <translation> Самый первый файл остаётся в %1</translation>
    </message>
    <message>
        <source> Резервная копия не сделана: файл уже был изменён, а вернуть можно только исходный</source>
        <translation> Резервная копия не сделана: файл уже был изменён, а вернуть можно только исходный</translation>
    </message>
    <message>
        <source>Ячейка %1</source>
        <translation>Ячейка %1</translation>
    </message>
    <message>
        <source> — %1</source>
        <translation> — %1</translation>
    </message>
    <message>
        <source>Ячейка %1, %2, как в файле</source>
        <translation>Ячейка %1, %2, как в файле</translation>
    </message>
    <message>
        <source>Ячейка %1, %2, фото %3</source>
        <translation>Ячейка %1, %2, фото %3</translation>
    </message>
    <message>
        <source>Ячейка %1, %2, встроенная картинка</source>
        <translation>Ячейка %1, %2, встроенная картинка</translation>
    </message>
    <message>
        <source>Загрузка фото: %1 из %2…</source>
        <translation>Загрузка фото: %1 из %2…</translation>
    </message>
    <message>
        <source>Изменено ячеек: %1. Ctrl+S записывает все изменения в файл.</source>
        <translation>Изменено ячеек: %1. Ctrl+S записывает все изменения в файл.</translation>
    </message>
    <message>
        <source>Картинки в файле %1 изменены. Записать изменения?</source>
        <translation>Картинки в файле %1 изменены. Записать изменения?</translation>
    </message>
    <message>
        <source>Фото для ячейки %1 и следующих</source>
        <translation>Фото для ячейки %1 и следующих</translation>
    </message>
    <message>
        <source>Сохранить картинку ячейки %1</source>
        <translation>Сохранить картинку ячейки %1</translation>
    </message>
    <message>
        <source>Папка для картинок 01.png … 81.png</source>
        <translation>Папка для картинок 01.png … 81.png</translation>
    </message>
    <message>
        <source>Пропатченный файл прошивки</source>
        <translation>Пропатченный файл прошивки</translation>
    </message>
    <message>
        <source>Файлы прошивки (*.bin);;Все файлы (*)</source>
        <translation>Файлы прошивки (*.bin);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Файл прошивки</source>
        <translation>Файл прошивки</translation>
    </message>
    <message>
        <source>Открыть…</source>
        <translation>Открыть…</translation>
    </message>
    <message>
        <source>Открыть файл прошивки</source>
        <translation>Открыть файл прошивки</translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation>Версия прошивки</translation>
    </message>
    <message>
        <source>Ячейки 01–81</source>
        <translation>Ячейки 01–81</translation>
    </message>
    <message>
        <source>Ячейки</source>
        <translation>Ячейки</translation>
    </message>
    <message>
        <source>Выбранная ячейка</source>
        <translation>Выбранная ячейка</translation>
    </message>
    <message>
        <source>Выбранная ячейка крупно</source>
        <translation>Выбранная ячейка крупно</translation>
    </message>
    <message>
        <source>Обрезку можно сдвинуть мышью и увеличить колесом</source>
        <translation>Обрезку можно сдвинуть мышью и увеличить колесом</translation>
    </message>
    <message>
        <source>Как фото приводится к размеру ячейки:</source>
        <translation>Как фото приводится к размеру ячейки:</translation>
    </message>
    <message>
        <source>Как цвета фото сводятся к 65 536 цветам телефона (16 бит), в предпросмотре и при записи:</source>
        <translation>Как цвета фото сводятся к 65 536 цветам телефона (16 бит), в предпросмотре и при записи:</translation>
    </message>
    <message>
        <source>Увеличение обрезанного кадра: 100 % — фото заполняет ячейку, до 400 %. Колесо мыши над картинкой делает то же</source>
        <translation>Увеличение обрезанного кадра: 100 % — фото заполняет ячейку, до 400 %. Колесо мыши над картинкой делает то же</translation>
    </message>
    <message>
        <source>Какую часть фото оставить: влево — ближе к левому краю, вправо — к правому. Можно тянуть картинку мышью</source>
        <translation>Какую часть фото оставить: влево — ближе к левому краю, вправо — к правому. Можно тянуть картинку мышью</translation>
    </message>
    <message>
        <source>Какую часть фото оставить: влево — ближе к верхнему краю, вправо — к нижнему. Можно тянуть картинку мышью</source>
        <translation>Какую часть фото оставить: влево — ближе к верхнему краю, вправо — к нижнему. Можно тянуть картинку мышью</translation>
    </message>
    <message>
        <source>Выбрать фото…</source>
        <translation>Выбрать фото…</translation>
    </message>
    <message>
        <source>Встроенная картинка</source>
        <translation>Встроенная картинка</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>Экспорт ячейки в PNG…</source>
        <translation>Экспорт ячейки в PNG…</translation>
    </message>
    <message>
        <source>Экспорт всех в PNG…</source>
        <translation>Экспорт всех в PNG…</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Выбрать фото для ячейки</source>
        <translation>Выбрать фото для ячейки</translation>
    </message>
    <message>
        <source>Вернуть встроенную картинку</source>
        <translation>Вернуть встроенную картинку</translation>
    </message>
    <message>
        <source>Отменить последнее изменение</source>
        <translation>Отменить последнее изменение</translation>
    </message>
    <message>
        <source>Экспорт ячейки в PNG</source>
        <translation>Экспорт ячейки в PNG</translation>
    </message>
    <message>
        <source>Экспорт всех ячеек в PNG</source>
        <translation>Экспорт всех ячеек в PNG</translation>
    </message>
    <message>
        <source>Сохранить изменения в файл</source>
        <translation>Сохранить изменения в файл</translation>
    </message>
    <message>
        <source>Подгонка фото:</source>
        <translation>Подгонка фото:</translation>
    </message>
    <message>
        <source>Сглаживание цветов (16 бит):</source>
        <translation>Сглаживание цветов (16 бит):</translation>
    </message>
    <message>
        <source>Масштаб обрезки:</source>
        <translation>Масштаб обрезки:</translation>
    </message>
    <message>
        <source>Сдвиг по горизонтали:</source>
        <translation>Сдвиг по горизонтали:</translation>
    </message>
    <message>
        <source>Сдвиг по вертикали:</source>
        <translation>Сдвиг по вертикали:</translation>
    </message>
    <message>
        <source>Загрузка фото</source>
        <translation>Загрузка фото</translation>
    </message>
    <message>
        <source>Фото целиком, в рамке — часть, которая останется в ячейке</source>
        <translation>Фото целиком, в рамке — часть, которая останется в ячейке</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Отменить загрузку фото</source>
        <translation>Отменить загрузку фото</translation>
    </message>
    <message>
        <source>Остановить загрузку фото; ячейки остаются как были (Esc)</source>
        <translation>Остановить загрузку фото; ячейки остаются как были (Esc)</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>файл не пропатчен: здесь иконка самой прошивки</source>
        <translation>файл не пропатчен: здесь иконка самой прошивки</translation>
    </message>
    <message>
        <source>данные картинки выходят за конец файла</source>
        <translation>данные картинки выходят за конец файла</translation>
    </message>
    <message>
        <source>нет
картинки</source>
        <translation>нет
картинки</translation>
    </message>
    <message>
        <source>Обрезать</source>
        <translation>Обрезать</translation>
    </message>
    <message>
        <source>Фото заполняет ячейку, лишнее обрезается поровну с двух сторон; кадр можно сдвинуть и увеличить ползунками ниже</source>
        <translation>Фото заполняет ячейку, лишнее обрезается поровну с двух сторон; кадр можно сдвинуть и увеличить ползунками ниже</translation>
    </message>
    <message>
        <source>Вписать</source>
        <translation>Вписать</translation>
    </message>
    <message>
        <source>Фото видно целиком, свободные края ячейки чёрные</source>
        <translation>Фото видно целиком, свободные края ячейки чёрные</translation>
    </message>
    <message>
        <source>Растянуть</source>
        <translation>Растянуть</translation>
    </message>
    <message>
        <source>Фото растягивается по размеру ячейки, пропорции не сохраняются</source>
        <translation>Фото растягивается по размеру ячейки, пропорции не сохраняются</translation>
    </message>
    <message>
        <source>Флойд–Стейнберг</source>
        <translation>Флойд–Стейнберг</translation>
    </message>
    <message>
        <source>Флойд–Стейнберг: ошибку цвета каждой точки переносит на соседние — плавные переходы без полос, средний цвет сохраняется</source>
        <translation>Флойд–Стейнберг: ошибку цвета каждой точки переносит на соседние — плавные переходы без полос, средний цвет сохраняется</translation>
    </message>
    <message>
        <source>Упорядоченное (узор 8×8)</source>
        <translation>Упорядоченное (узор 8×8)</translation>
    </message>
    <message>
        <source>Упорядоченное: постоянный узор 8×8, каждая точка сама по себе — ровная сетка вместо шума</source>
        <translation>Упорядоченное: постоянный узор 8×8, каждая точка сама по себе — ровная сетка вместо шума</translation>
    </message>
    <message>
        <source>Без сглаживания</source>
        <translation>Без сглаживания</translation>
    </message>
    <message>
        <source>Без сглаживания: каждая точка к ближайшему цвету — на плавных переходах видны полосы</source>
        <translation>Без сглаживания: каждая точка к ближайшему цвету — на плавных переходах видны полосы</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>Все файлы (*)</translation>
    </message>
    <message>
        <source>Изображения (%1)</source>
        <translation>Изображения (%1)</translation>
    </message>
    <message numerus="yes">
        <source>нет места: при удалении языков %1×%2 помещается %n картинок</source>
        <translation>
            <numerusform>нет места: при удалении языков %1×%2 помещается %n картинка</numerusform>
            <numerusform>нет места: при удалении языков %1×%2 помещается %n картинки</numerusform>
            <numerusform>нет места: при удалении языков %1×%2 помещается %n картинок</numerusform>
        </translation>
    </message>
    <message>
        <source> Внимание: %1</source>
        <translation> Внимание: %1</translation>
    </message>
    <message>
        <source>.

Перечитать файл и снова внести в него изменения этого окна? Они будут показаны, но не записаны.</source>
        <translation>.

Перечитать файл и снова внести в него изменения этого окна? Они будут показаны, но не записаны.</translation>
    </message>
    <message>
        <source>Файл перечитан, изменения окна внесены снова (не записаны)</source>
        <translation>Файл перечитан, изменения окна внесены снова (не записаны)</translation>
    </message>
    <message>
        <source>; не подошли к новой таблице иконок: %1</source>
        <translation>; не подошли к новой таблице иконок: %1</translation>
    </message>
    <message>
        <source>Отменено изменение ячейки %1.</source>
        <translation>Отменено изменение ячейки %1.</translation>
    </message>
    <message>
        <source>Снова сделано изменение ячейки %1.</source>
        <translation>Снова сделано изменение ячейки %1.</translation>
    </message>
    <message>
        <source>Отменено изменение ячеек %1.</source>
        <translation>Отменено изменение ячеек %1.</translation>
    </message>
    <message>
        <source>Снова сделано изменение ячеек %1.</source>
        <translation>Снова сделано изменение ячеек %1.</translation>
    </message>
    <message>
        <source>ячейки кончаются на 81</source>
        <translation>ячейки кончаются на 81</translation>
    </message>
    <message>
        <source>в ячейку %1 картинку не поставить: %2</source>
        <translation>в ячейку %1 картинку не поставить: %2</translation>
    </message>
    <message>
        <source>Фото: %1, а ячеек подряд с %2 по %3, в которые можно поставить картинку, только %4 (%5).

Поставить в них первые %4 фото, а остальные не брать?</source>
        <translation>Фото: %1, а ячеек подряд с %2 по %3, в которые можно поставить картинку, только %4 (%5).

Поставить в них первые %4 фото, а остальные не брать?</translation>
    </message>
    <message>
        <source>Ячейка %1: картинку сюда не поставить</source>
        <translation>Ячейка %1: картинку сюда не поставить</translation>
    </message>
    <message>
        <source>здесь значок самой прошивки, картинку абонента сюда не поставить</source>
        <translation>здесь значок самой прошивки, картинку абонента сюда не поставить</translation>
    </message>
    <message>
        <source>Действия</source>
        <translation>Действия</translation>
    </message>
    <message numerus="yes">
        <source>В ячейки %1 картинку абонента не поставить (почему — в подсказке ячейки). Ничего не изменено.</source>
        <translation><numerusform>В ячейки %1 картинку абонента не поставить (почему — в подсказке ячейки). Ничего не изменено.</numerusform><numerusform>В ячейки %1 картинку абонента не поставить (почему — в подсказке ячейки). Ничего не изменено.</numerusform><numerusform>В ячейки %1 картинку абонента не поставить (почему — в подсказке ячейки). Ничего не изменено.</numerusform></translation>
    </message>
</context>
</TS>