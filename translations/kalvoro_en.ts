<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="en">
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
        <translation>Cannot create file "%1". %2</translation>
    </message>
    <message>
        <source>Invalid stream position</source>
        <translation>Invalid stream position</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>The process cannot access the file because it is being used by another process</source>
        <translation>The process cannot access the file because it is being used by another process</translation>
    </message>
    <message>
        <source>Cannot set the size of file "%1". %2</source>
        <translation>Cannot set the size of file "%1". %2</translation>
    </message>
    <message>
        <source>%1: the file is read-only. Clear its read-only attribute (in its Properties, or with attrib -r "%2") and try again</source>
        <translation>%1: the file is read-only. Clear its read-only attribute (in its Properties, or with attrib -r "%2") and try again</translation>
    </message>
    <message>
        <source>Cannot read file "%1": it is %2 bytes, more than can be held in memory at once, and far larger than any firmware image; nothing was written</source>
        <translation>Cannot read file "%1": it is %2 bytes, more than can be held in memory at once, and far larger than any firmware image; nothing was written</translation>
    </message>
    <message>
        <source>The file "%1" was changed by another program after it was identified; nothing was written</source>
        <translation>The file "%1" was changed by another program after it was identified; nothing was written</translation>
    </message>
    <message>
        <source>The file was replaced while it was being opened</source>
        <translation>The file was replaced while it was being opened</translation>
    </message>
    <message>
        <source>The file was replaced while it was being patched</source>
        <translation>The file was replaced while it was being patched</translation>
    </message>
    <message>
        <source>Cannot write the result to "%1": that file exists already. Name a file that does not exist yet, or remove it first; "%2" was not changed</source>
        <translation>Cannot write the result to "%1": that file exists already. Name a file that does not exist yet, or remove it first; "%2" was not changed</translation>
    </message>
    <message>
        <source>Cannot keep the original of "%1" as "%2". %3; the file was not changed</source>
        <translation>Cannot keep the original of "%1" as "%2". %3; the file was not changed</translation>
    </message>
    <message>
        <source>Verification of file "%1" failed: what was read back from the disk differs from what was written, first at offset %2 (%3)</source>
        <translation>Verification of file "%1" failed: what was read back from the disk differs from what was written, first at offset %2 (%3)</translation>
    </message>
    <message>
        <source>Verification of file "%1" failed: what was read back from the disk differs from what was written, first at offset %2 (%3). The original is kept as "%4"</source>
        <translation>Verification of file "%1" failed: what was read back from the disk differs from what was written, first at offset %2 (%3). The original is kept as "%4"</translation>
    </message>
    <message>
        <source>Cannot read back file "%1". %2</source>
        <translation>Cannot read back file "%1". %2</translation>
    </message>
    <message>
        <source>Cannot replace file "%1". %2; the file was not changed</source>
        <translation>Cannot replace file "%1". %2; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot replace file "%1". %2</source>
        <translation>Cannot replace file "%1". %2</translation>
    </message>
    <message>
        <source>Cannot rename file "%1" to "%2". %3; the file was not changed</source>
        <translation>Cannot rename file "%1" to "%2". %3; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot restore file "%1": it has %n hard links, and restoring it would split them (the other names would keep the patched contents). Remove its other names and restore again; the file was not changed</source>
        <translation>Cannot restore file "%1": it has %n hard links, and restoring it would split them (the other names would keep the patched contents). Remove its other names and restore again; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot patch file "%1": it has %n hard links, and a patch would split them (the other names would keep the old contents). Copy the file and patch the copy; the file was not changed</source>
        <translation>Cannot patch file "%1": it has %n hard links, and a patch would split them (the other names would keep the old contents). Copy the file and patch the copy; the file was not changed</translation>
    </message>
    <message>
        <source>is a symbolic link</source>
        <translation>is a symbolic link</translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation>is a folder</translation>
    </message>
    <message>
        <source>is not a regular file</source>
        <translation>is not a regular file</translation>
    </message>
    <message>
        <source>has %n names (another name could change it)</source>
        <translation>has %n names (another name could change it)</translation>
    </message>
    <message>
        <source>belongs to user %1</source>
        <translation>belongs to user %1</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>cannot be read (%1)</translation>
    </message>
    <message>
        <source>was replaced while it was looked at</source>
        <translation>was replaced while it was looked at</translation>
    </message>
    <message>
        <source>Cannot restore file "%1" from "%2": the backup %3, so it cannot be the original; the file was not changed</source>
        <translation>Cannot restore file "%1" from "%2": the backup %3, so it cannot be the original; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot patch file "%1" without changing its owner: it belongs to user %2 and group %3, and this user (%4) cannot give the patched copy that owner (%5). Patch it as its owner or as root; the file was not changed</source>
        <translation>Cannot patch file "%1" without changing its owner: it belongs to user %2 and group %3, and this user (%4) cannot give the patched copy that owner (%5). Patch it as its owner or as root; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot patch file "%1" without changing its permissions: the patched copy cannot be given its mode %2 (%3). Patch it as its owner or as root; the file was not changed</source>
        <translation>Cannot patch file "%1" without changing its permissions: the patched copy cannot be given its mode %2 (%3). Patch it as its owner or as root; the file was not changed</translation>
    </message>
    <message>
        <source>it came out %1</source>
        <translation>it came out %1</translation>
    </message>
    <message>
        <source>Cannot patch file "%1" without losing its extended attribute "%2": it cannot be given to the patched copy (%3). Patch it as root, or copy the file without that attribute and patch the copy; the file was not changed</source>
        <translation>Cannot patch file "%1" without losing its extended attribute "%2": it cannot be given to the patched copy (%3). Patch it as root, or copy the file without that attribute and patch the copy; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot change file "%1" without losing its %2: it cannot be given to the new copy (%3). Try again as an administrator, or copy the file without it and change the copy; the file was not changed</source>
        <translation>Cannot change file "%1" without losing its %2: it cannot be given to the new copy (%3). Try again as an administrator, or copy the file without it and change the copy; the file was not changed</translation>
    </message>
    <message>
        <source>access list (its permissions)</source>
        <translation>access list (its permissions)</translation>
    </message>
    <message>
        <source>"%1" attribute</source>
        <translation>"%1" attribute</translation>
    </message>
    <message>
        <source>attributes</source>
        <translation>attributes</translation>
    </message>
    <message>
        <source>creation time</source>
        <translation>creation time</translation>
    </message>
    <message>
        <source>alternate data stream "%1"</source>
        <translation>alternate data stream "%1"</translation>
    </message>
    <message>
        <source>alternate data streams</source>
        <translation>alternate data streams</translation>
    </message>
    <message>
        <source>compression</source>
        <translation>compression</translation>
    </message>
    <message>
        <source>encryption</source>
        <translation>encryption</translation>
    </message>
    <message>
        <source>the new copy came out without it</source>
        <translation>the new copy came out without it</translation>
    </message>
    <message>
        <source>Cannot patch file "%1": its folder "%2" cannot be written (%3). A patch writes the new contents beside the file and then puts them in its place: make the folder writable, or copy the file into a folder you can write and patch the copy; the file was not changed</source>
        <translation>Cannot patch file "%1": its folder "%2" cannot be written (%3). A patch writes the new contents beside the file and then puts them in its place: make the folder writable, or copy the file into a folder you can write and patch the copy; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot create a new file in folder "%1" for the patched contents of "%2". %3; the file was not changed</source>
        <translation>Cannot create a new file in folder "%1" for the patched contents of "%2". %3; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot write the patched copy of file "%1". %2. A patch writes a complete new copy of the file (%3 bytes) beside it before it replaces it: free that much room on its disk and patch again; the file was not changed</source>
        <translation>Cannot write the patched copy of file "%1". %2. A patch writes a complete new copy of the file (%3 bytes) beside it before it replaces it: free that much room on its disk and patch again; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot write the patched copy of file "%1". %2; the file was not changed</source>
        <translation>Cannot write the patched copy of file "%1". %2; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot patch file "%1": its backup "%2" exists already and %3, so it cannot be kept as the original. Move it away; the file was not changed</source>
        <translation>Cannot patch file "%1": its backup "%2" exists already and %3, so it cannot be kept as the original. Move it away; the file was not changed</translation>
    </message>
    <message>
        <source>Cannot restore file "%1": "%2" exists already, and a restore keeps the file it replaces under that name. Move it away; the file was not changed</source>
        <translation>Cannot restore file "%1": "%2" exists already, and a restore keeps the file it replaces under that name. Move it away; the file was not changed</translation>
    </message>
</context>
<context>
    <name>Patch</name>
    <message>
        <source>its language table at %1 is the one the language patch writes for %2</source>
        <translation>its language table at %1 is the one the language patch writes for %2</translation>
    </message>
    <message>
        <source>its icon table at %1 points into the region the language patch frees in %2</source>
        <translation>its icon table at %1 points into the region the language patch frees in %2</translation>
    </message>
    <message>
        <source>The languages of file "%1" have already been removed: %2. Removing them again would corrupt the file, so the language patch is not applied; the upper-memory patch can still be applied to it</source>
        <translation>The languages of file "%1" have already been removed: %2. Removing them again would corrupt the file, so the language patch is not applied; the upper-memory patch can still be applied to it</translation>
    </message>
</context>
<context>
    <name>Pictures</name>
    <message>
        <source>%1: the version is not known: the file carries no version's signature, and no version's icon table points at 16-bit pictures in its freed region or upper memory.</source>
        <translation>%1: the version is not known: the file carries no version's signature, and no version's icon table points at 16-bit pictures in its freed region or upper memory.</translation>
    </message>
    <message>
        <source>The file may not be patched yet</source>
        <translation>The file may not be patched yet</translation>
    </message>
    <message>
        <source>Slots 1-81 of %1 (as %2) hold no 16-bit picture this tool can read. %3: patch it first.</source>
        <translation>Slots 1-81 of %1 (as %2) hold no 16-bit picture this tool can read. %3: patch it first.</translation>
    </message>
    <message>
        <source>Cannot create folder "%1". %2</source>
        <translation>Cannot create folder "%1". %2</translation>
    </message>
    <message>
        <source>This build of kalvoro-cli has no picture support (built without Qt)</source>
        <translation>This build of kalvoro-cli has no picture support (built without Qt)</translation>
    </message>
    <message>
        <source>The picture support of Kalvoro cannot be loaded: %1</source>
        <translation>The picture support of Kalvoro cannot be loaded: %1</translation>
    </message>
    <message>
        <source>Cannot encode a picture as PNG: %1</source>
        <translation>Cannot encode a picture as PNG: %1</translation>
    </message>
    <message>
        <source>Cannot write image "%1": %2</source>
        <translation>Cannot write image "%1": %2</translation>
    </message>
    <message>
        <source>The file "%1" was changed by another program since it was read; nothing was written</source>
        <translation>The file "%1" was changed by another program since it was read; nothing was written</translation>
    </message>
    <message>
        <source>The icon table is not the one the pictures were prepared for</source>
        <translation>The icon table is not the one the pictures were prepared for</translation>
    </message>
    <message>
        <source>%1 images cannot be read on this system (libheif has no %2 decoder)</source>
        <translation>%1 images cannot be read on this system (libheif has no %2 decoder)</translation>
    </message>
    <message>
        <source>the image has no pixels</source>
        <translation>the image has no pixels</translation>
    </message>
    <message>
        <source>the decoded image is not the size its header gives</source>
        <translation>the decoded image is not the size its header gives</translation>
    </message>
    <message>
        <source>Cannot read image "%1": %2</source>
        <translation>Cannot read image "%1": %2</translation>
    </message>
    <message>
        <source>the %1 image is truncated or corrupt</source>
        <translation>the %1 image is truncated or corrupt</translation>
    </message>
    <message>
        <source>the %1 image is truncated or corrupt (%2)</source>
        <translation>the %1 image is truncated or corrupt (%2)</translation>
    </message>
    <message>
        <source>No such file</source>
        <translation>No such file</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>it is a pipe, not a regular file</source>
        <translation>it is a pipe, not a regular file</translation>
    </message>
    <message>
        <source>decoding its %1 x %2 pixels would take %3 MB, more than the %4 MB allowed</source>
        <translation>decoding its %1 x %2 pixels would take %3 MB, more than the %4 MB allowed</translation>
    </message>
    <message>
        <source>its image is made of images that are themselves made of others (a grid of grids or the like), which no camera writes</source>
        <translation>its image is made of images that are themselves made of others (a grid of grids or the like), which no camera writes</translation>
    </message>
    <message>
        <source>an image it is made of is missing from the file</source>
        <translation>an image it is made of is missing from the file</translation>
    </message>
    <message>
        <source>the size of an image it is made of is not given</source>
        <translation>the size of an image it is made of is not given</translation>
    </message>
    <message>
        <source>its boxes cannot be read (%1)</source>
        <translation>its boxes cannot be read (%1)</translation>
    </message>
    <message>
        <source>it is made of more than %1 tiles, which no camera writes</source>
        <translation>it is made of more than %1 tiles, which no camera writes</translation>
    </message>
    <message>
        <source>it is in the compact HEIF layout (a 'mini' box in place of 'meta'), which is not read</source>
        <translation>it is in the compact HEIF layout (a 'mini' box in place of 'meta'), which is not read</translation>
    </message>
    <message>
        <source>it is an image sequence, not a photo</source>
        <translation>it is an image sequence, not a photo</translation>
    </message>
    <message>
        <source>it is a HEIF coded as %1 (not read)</source>
        <translation>it is a HEIF coded as %1 (not read)</translation>
    </message>
    <message>
        <source>the %1 image cannot be decoded (%2)</source>
        <translation>the %1 image cannot be decoded (%2)</translation>
    </message>
    <message>
        <source>the %1 image is larger or more complex than libheif reads (%2)</source>
        <translation>the %1 image is larger or more complex than libheif reads (%2)</translation>
    </message>
    <message>
        <source>Image "%1": its colour profile is broken and was ignored (%2)</source>
        <translation>Image "%1": its colour profile is broken and was ignored (%2)</translation>
    </message>
    <message>
        <source>HEIC images are not supported on this system (no HEIC plug-in for Qt)</source>
        <translation>HEIC images are not supported on this system (no HEIC plug-in for Qt)</translation>
    </message>
    <message>
        <source>%1 images cannot be read on this system</source>
        <translation>%1 images cannot be read on this system</translation>
    </message>
    <message>
        <source>the format is unknown; %1</source>
        <translation>the format is unknown; %1</translation>
    </message>
    <message>
        <source>the %1 format is not read; %2</source>
        <translation>the %1 format is not read; %2</translation>
    </message>
    <message>
        <source>it is a %1-bit JPEG, not read (only 8-bit JPEG is)</source>
        <translation>it is a %1-bit JPEG, not read (only 8-bit JPEG is)</translation>
    </message>
    <message>
        <source>the JPEG image's %1 scans would take too long to decode (%2 blocks to decode, at most %3)</source>
        <translation>the JPEG image's %1 scans would take too long to decode (%2 blocks to decode, at most %3)</translation>
    </message>
    <message>
        <source>the %1 image cannot be decoded: %2</source>
        <translation>the %1 image cannot be decoded: %2</translation>
    </message>
    <message>
        <source>the %1 image cannot be decoded: %2 (%3)</source>
        <translation>the %1 image cannot be decoded: %2 (%3)</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>Kalvoro reads %1 and %2</source>
        <translation>Kalvoro reads %1 and %2</translation>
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
        <translation>Now, if you have not changed your mind yet, let me explain how it works.
The patch does the following:
1. It removes every language but Russian and English, which frees room. In the language menu every language (but Russian) is English, and Russian is Russian.
2. Step 1 frees %1 bytes, starting at 0x%2.
3. The room from step 2 is filled with icons showing my picture.
4. The icon table is changed so that an icon is taken from the range 0x%2-0x%3, shown at the coordinates given, with 16-bit colour.
How to use it:
1. Read the warning in red carefully.
2. Choose the firmware file.
3. Press «Analyse» or choose the firmware type by hand.
4. Press «Patch!».
5. In Samsung Flash Imager, from offset 0x%4 on, replace the icons with ones you like (use 30x30, 8-bit icons at this step). These icons are shown in the menu where a contact's icon is chosen.
6. In the same program, from offset 0x%5 on, replace the icons with ones you like (use icons of the size set, 16 bit). These icons are shown for the icons of step 5 when the contact calls.
7. Flash the firmware and enjoy life.
That's all from me, Varnek. mailto:varnek@example.org
Written by Varnek, 2006.
Thanks to: Alex Example (the initial idea); Sam Sample (hosting); Example Hosting Group (hosting).</translation>
    </message>
    <message>
        <source>Выберите тип прошивки</source>
        <translation>Choose the firmware type</translation>
    </message>
    <message>
        <source>Тип вашей прошивки не определён! Скорее всего, она не поддерживается данной версией патча (либо она уже пропатчена) !!!</source>
        <translation>The type of your firmware is not recognised! Most likely this version of the patch does not support it (or it is patched already) !!!</translation>
    </message>
    <message>
        <source>Загруженная прошивка не соответствует выбранному типу или уже пропатчена. Вы уверены, что нужно продолжать?</source>
        <translation>The firmware loaded does not match the type chosen or is patched already. Are you sure you want to go on?</translation>
    </message>
    <message>
        <source>На первый взгляд всё прошло успешно. Ещё раз подумайте, прежде чем заливать!!!</source>
        <translation>At first sight all went well. Think again before you flash it!!!</translation>
    </message>
    <message numerus="yes">
        <source>На первый взгляд всё прошло успешно. добавлено %nиконок. Ещё раз подумайте, прежде чем заливать!!!</source>
        <translation>
            <numerusform>At first sight all went well. %n icon added. Think again before you flash it!!!</numerusform>
            <numerusform>At first sight all went well. %n icons added. Think again before you flash it!!!</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>kalvoro::Dialogs</name>
    <message>
        <source>

Копию исходного файла сделать нельзя, поэтому файл не изменён. Если имя файла слишком длинное, сократите его и повторите.</source>
        <translation>

The original cannot be copied, so the file was not changed. If the file's name is too long, shorten it and try again.</translation>
    </message>
</context>
<context>
    <name>kalvoro::TForm1</name>
    <message>
        <source>Перетащите только один файл прошивки.</source>
        <translation>Drop only one firmware file.</translation>
    </message>
    <message>
        <source>Перетащите файл прошивки с этого компьютера, а не адрес в сети.</source>
        <translation>Drop a firmware file from this computer, not an address on the network.</translation>
    </message>
    <message>
        <source>Это папка. Перетащите сам файл прошивки.</source>
        <translation>This is a folder. Drop the firmware file itself.</translation>
    </message>
    <message>
        <source>Выберите файл с прошивкой:</source>
        <translation>Choose the firmware file:</translation>
    </message>
    <message>
        <source>ВНИМАНИЕ!!! ПАТЧ ПРОИЗВОДИТ СЕРЬЁЗНЫЕ ИЗМЕНЕНИЯ В ПРОШИВКЕ, КОТОРЫЕ МОГУТ ПОВРЕДИТЬ ВАШ ТЕЛЕФОН. ИСПОЛЬЗУЙТЕ ЕГО ТОЛЬКО НА СВОЙ СТРАХ И РИСК. НЕ ИСПОЛЬЗУЙТЕ ЭТОТ ПАТЧ ДВАЖДЫ, Т.К. ИЗМЕНЕНИЯ НЕСИММЕТРИЧНЫ.
АВТОР НИ ЗА КАКИЕ ПОСЛЕДСТВИЯ, СВЯЗАННЫЕ С ИСПОЛЬЗОВАНИЕМ ПАТЧА ОТВЕТСТВЕННОСТИ НЕ НЕСЁТ!!!</source>
        <translation>WARNING!!! THE PATCH MAKES SERIOUS CHANGES TO THE FIRMWARE THAT CAN DAMAGE YOUR PHONE. USE IT AT YOUR OWN RISK ONLY. DO NOT APPLY THIS PATCH TWICE: THE CHANGES CANNOT BE UNDONE BY IT.
THE AUTHOR TAKES NO RESPONSIBILITY FOR ANY CONSEQUENCES OF USING THE PATCH!!!</translation>
    </message>
    <message>
        <source>Делать иконки размером:</source>
        <translation>Icon size:</translation>
    </message>
    <message>
        <source>Координаты вывода:</source>
        <translation>Drawn at:</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Патчить! (метод удаления языков)</source>
        <translation>Patch! (removing languages)</translation>
    </message>
    <message>
        <source>Выберите вашу прошивку:</source>
        <translation>Choose your firmware:</translation>
    </message>
    <message>
        <source>Анализ</source>
        <translation>Analyse</translation>
    </message>
    <message>
        <source>Патчить! (метод харанения в верхней памяти)</source>
        <translation>Patch! (keeping in upper memory)</translation>
    </message>
    <message>
        <source>Только для второго способа:</source>
        <translation>For the second method only:</translation>
    </message>
    <message>
        <source>Патчить начиная с </source>
        <translation>Patch from </translation>
    </message>
    <message>
        <source>Патчить</source>
        <translation>Patch</translation>
    </message>
    <message>
        <source>-ой</source>
        <translation>on</translation>
    </message>
    <message>
        <source>штук</source>
        <translation>icons</translation>
    </message>
    <message>
        <source>Картинки абонентов…</source>
        <translation>Caller pictures…</translation>
    </message>
    <message>
        <source>Открыть картинки абонентов пропатченного файла в отдельном окне: заменить их своими фото (Ctrl+P)</source>
        <translation>Open the caller pictures of the patched file in a window of their own, to replace them with your photos (Ctrl+P)</translation>
    </message>
    <message>
        <source>Файл с прошивкой</source>
        <translation>Firmware file</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Инструкция</source>
        <translation>Instructions</translation>
    </message>
    <message>
        <source>Патчить! (метод хранения в верхней памяти)</source>
        <translation>Patch! (keeping in upper memory)</translation>
    </message>
    <message>
        <source>Ширина иконки</source>
        <translation>Icon width</translation>
    </message>
    <message>
        <source>Высота иконки</source>
        <translation>Icon height</translation>
    </message>
    <message>
        <source>X (ширина на высоту)</source>
        <translation>X (width by height)</translation>
    </message>
    <message>
        <source>Координата Y</source>
        <translation>Y coordinate</translation>
    </message>
    <message>
        <source>X (координата X на координату Y)</source>
        <translation>X (X coordinate by Y coordinate)</translation>
    </message>
    <message>
        <source>Координата X</source>
        <translation>X coordinate</translation>
    </message>
    <message>
        <source>Патчить начиная с</source>
        <translation>Patch from</translation>
    </message>
    <message>
        <source>Первая иконка</source>
        <translation>First icon</translation>
    </message>
    <message>
        <source>Количество иконок</source>
        <translation>Number of icons</translation>
    </message>
    <message>
        <source>Вернуть исходный файл…</source>
        <translation>Restore the original file…</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Вернуть исходный файл?

Файл %1 будет заменён копией %2, сохранённой перед первым изменением. Копия останется на месте.</source>
        <translation>Restore the original file?

The file %1 will be replaced by the copy %2, kept before its first change. The copy stays where it is.</translation>
    </message>
    <message>
        <source>Копии исходного файла %1 нет, файл %2 не изменён.</source>
        <translation>There is no copy of the original %1; the file %2 was not changed.</translation>
    </message>
    <message>
        <source>Файл %1 уже исходный: %2 — второе имя того же файла. Файл не изменён.</source>
        <translation>The file %1 is the original already: %2 is a second name of the same file. The file was not changed.</translation>
    </message>
    <message>
        <source>%1 — не исходная прошивка этого файла, файл %2 не изменён.</source>
        <translation>%1 is not this file's original firmware; the file %2 was not changed.</translation>
    </message>
    <message>
        <source> Изменённый файл сохранён как %1.</source>
        <translation> The changed file is kept as %1.</translation>
    </message>
    <message>
        <source>Файл %1 восстановлен из %2%3.</source>
        <translation>The file %1 was restored from %2%3.</translation>
    </message>
    <message>
        <source>%1, версия %2</source>
        <translation>%1, version %2</translation>
    </message>
    <message>
        <source>

Патчит прошивку телефона, чтобы он показывал большие картинки абонентов.

Исходный файл сохраняется рядом с ним как ИМЯ.orig (X10XEWK2.bin → X10XEWK2.bin.orig); «Вернуть исходный файл…» в контекстном меню окна ставит его обратно.

То же из командной строки: kalvoro-cli.

Свободная программа под лицензией GNU GPL версии 3 или более поздней (GPL-3.0-or-later).</source>
        <translation>

Patches a phone's firmware so that it shows large caller pictures.

The original file is kept beside it as NAME.orig (X10XEWK2.bin → X10XEWK2.bin.orig); «Restore the original file…» in the window's context menu puts it back.

The same from the command line: kalvoro-cli.

Free software under the GNU GPL, version 3 or later (GPL-3.0-or-later).</translation>
    </message>
    <message>
        <source>Выбор языка не сохранён: файл %1 записать нельзя.</source>
        <translation>The language chosen was not kept: the file %1 cannot be written.</translation>
    </message>
    <message>
        <source>Язык окна сменится при следующем запуске Kalvoro.</source>
        <translation>The window's language changes when Kalvoro is started again.</translation>
    </message>
    <message>
        <source>Версию файла определить не удалось: это не одна из четырёх известных прошивок.</source>
        <translation>The file's version cannot be told: it is none of the four firmware versions known.</translation>
    </message>
    <message>
        <source>Файл — прошивка %1, ещё не пропатченная.</source>
        <translation>The file is %1 firmware, not patched yet.</translation>
    </message>
    <message>
        <source>Файл — прошивка %1, уже пропатченная методом хранения в верхней памяти.</source>
        <translation>The file is %1 firmware, already patched by keeping the pictures in upper memory.</translation>
    </message>
    <message>
        <source>Файл — прошивка %1, уже пропатченная методом удаления языков.</source>
        <translation>The file is %1 firmware, already patched by removing languages.</translation>
    </message>
    <message>
        <source>Выбрана прошивка %1: если продолжить, файл будет изменён по её адресам.</source>
        <translation>%1 is chosen: if you go on, the file is changed at its addresses.</translation>
    </message>
    <message>
        <source>Записано по адресам прошивки %1, выбранной вручную. %2</source>
        <translation>Written at the addresses of %1, chosen by hand. %2</translation>
    </message>
    <message>
        <source>Исходный файл сохранён рядом как %1.</source>
        <translation>The original is kept beside it as %1.</translation>
    </message>
    <message>
        <source>Самый первый исходный файл по-прежнему хранится в %1.</source>
        <translation>The very first original is still kept in %1.</translation>
    </message>
    <message>
        <source>Вернуть его на место: «Вернуть исходный файл…» в контекстном меню этого окна (правая кнопка мыши).</source>
        <translation>To put it back: «Restore the original file…» in this window's context menu (the right mouse button).</translation>
    </message>
    <message>
        <source>Дальше — свои картинки абонентов: кнопка «Картинки абонентов…».</source>
        <translation>Next, your own caller pictures: the «Caller pictures…» button.</translation>
    </message>
    <message>
        <source>Нынешний файл тоже сохраняется, но %1 от прошлого возврата уже есть: заменить его нынешним файлом или оставить оба?</source>
        <translation>The present file is kept too, but %1 from an earlier restore exists already: replace it with the present file, or keep both?</translation>
    </message>
    <message>
        <source>Нынешний файл будет сохранён как %1.</source>
        <translation>The present file will be kept as %1.</translation>
    </message>
    <message numerus="yes">
        <source>В окне «Картинки абонентов» не записаны изменения ячеек: %n. В исходный файл их записать нельзя: окно перечитает его, и они пропадут. Чтобы они остались в %1, сначала запишите их (Ctrl+S в том окне).</source>
        <translation>
            <numerusform>The «Caller pictures» window has changes to %n slot not yet written. They cannot be written into the original: the window reads it again, and they are lost. To keep them in %1, write them first (Ctrl+S in that window).</numerusform>
            <numerusform>The «Caller pictures» window has changes to %n slots not yet written. They cannot be written into the original: the window reads it again, and they are lost. To keep them in %1, write them first (Ctrl+S in that window).</numerusform>
        </translation>
    </message>
    <message>
        <source>Заменить старый</source>
        <translation>Replace the older one</translation>
    </message>
    <message>
        <source>Оставить оба</source>
        <translation>Keep both</translation>
    </message>
    <message>
        <source>Версию копии %1 определить не удалось: это может быть и не исходная прошивка этого файла. Всё же вернуть её на место файла %2?</source>
        <translation>The version of the copy %1 cannot be told: it may not be this file's original firmware. Put it in the place of %2 all the same?</translation>
    </message>
    <message>
        <source> Прежний %1 заменить не удалось, он остался на месте.</source>
        <translation> The older %1 could not be replaced and is still there.</translation>
    </message>
    <message>
        <source> Прежний %1 остался на месте.</source>
        <translation> The older %1 is still there.</translation>
    </message>
    <message>
        <source> Окно «Картинки абонентов» перечитало файл.</source>
        <translation> The «Caller pictures» window read the file again.</translation>
    </message>
    <message>
        <source>Резервная копия не сделана: файл уже был изменён, а вернуть можно только исходный.</source>
        <translation>No backup was made: the file was patched already, and only an original can be restored.</translation>
    </message>
</context>
<context>
    <name>kalvoro::TPicturesWindow</name>
    <message>
        <source>Откройте пропатченный файл прошивки.</source>
        <translation>Open a patched firmware file.</translation>
    </message>
    <message>
        <source>Файл: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>Картинки абонентов</source>
        <translation>Caller pictures</translation>
    </message>
    <message>
        <source>Картинки абонентов — %1</source>
        <translation>Caller pictures — %1</translation>
    </message>
    <message>
        <source>Чтение файла…</source>
        <translation>Reading the file…</translation>
    </message>
    <message>
        <source>Картинки этого файла показать нельзя.
</source>
        <translation>The pictures of this file cannot be shown.
</translation>
    </message>
    <message>
        <source>Прошивка %1, определена по сигнатуре</source>
        <translation>Firmware %1, identified by its signature</translation>
    </message>
    <message>
        <source>Прошивка %1, распознана по таблице иконок</source>
        <translation>Firmware %1, recognised by its icon table</translation>
    </message>
    <message>
        <source>Ячеек с картинками: %1. Перетащите фото на ячейку или выберите их кнопкой.</source>
        <translation>Slots with pictures: %1. Drop photos on a slot or choose them with the button.</translation>
    </message>
    <message>
        <source>Подождите, пока загрузятся прежние фото.</source>
        <translation>Wait until the photos before are loaded.</translation>
    </message>
    <message>
        <source>Фото: %1, а ячеек с %2 по 81 только %3. Ничего не изменено.</source>
        <translation>Photos: %1, but slots %2 to 81 are only %3. Nothing was changed.</translation>
    </message>
    <message>
        <source>
Ничего не изменено</source>
        <translation>
Nothing was changed</translation>
    </message>
    <message>
        <source>Записано ячеек: %1.</source>
        <translation>Slots written: %1.</translation>
    </message>
    <message>
        <source> Прежний файл сохранён как %1</source>
        <translation> The file before is kept as %1</translation>
    </message>
    <message>
        <source> Самый первый файл остаётся в %1</source>
        <translation> The very first file stays in %1</translation>
    </message>
    <message>
        <source> Резервная копия не сделана: файл уже был изменён, а вернуть можно только исходный</source>
        <translation> No backup was made: the file was patched already, and only an original can be restored</translation>
    </message>
    <message>
        <source>Ячейка %1</source>
        <translation>Slot %1</translation>
    </message>
    <message>
        <source> — %1</source>
        <translation> — %1</translation>
    </message>
    <message>
        <source>Ячейка %1, %2, как в файле</source>
        <translation>Slot %1, %2, as in the file</translation>
    </message>
    <message>
        <source>Ячейка %1, %2, фото %3</source>
        <translation>Slot %1, %2, photo %3</translation>
    </message>
    <message>
        <source>Ячейка %1, %2, встроенная картинка</source>
        <translation>Slot %1, %2, built-in picture</translation>
    </message>
    <message>
        <source>Загрузка фото: %1 из %2…</source>
        <translation>Loading photos: %1 of %2…</translation>
    </message>
    <message>
        <source>Изменено ячеек: %1. Ctrl+S записывает все изменения в файл.</source>
        <translation>Slots changed: %1. Ctrl+S writes every change to the file.</translation>
    </message>
    <message>
        <source>Картинки в файле %1 изменены. Записать изменения?</source>
        <translation>The pictures in the file %1 have changed. Write the changes?</translation>
    </message>
    <message>
        <source>Фото для ячейки %1 и следующих</source>
        <translation>Photos for slot %1 and the next ones</translation>
    </message>
    <message>
        <source>Сохранить картинку ячейки %1</source>
        <translation>Save the picture of slot %1</translation>
    </message>
    <message>
        <source>Папка для картинок 01.png … 81.png</source>
        <translation>Folder for the pictures 01.png … 81.png</translation>
    </message>
    <message>
        <source>Пропатченный файл прошивки</source>
        <translation>Patched firmware file</translation>
    </message>
    <message>
        <source>Файлы прошивки (*.bin);;Все файлы (*)</source>
        <translation>Firmware files (*.bin);;All files (*)</translation>
    </message>
    <message>
        <source>Файл прошивки</source>
        <translation>Firmware file</translation>
    </message>
    <message>
        <source>Открыть…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>Открыть файл прошивки</source>
        <translation>Open a firmware file</translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>Ячейки 01–81</source>
        <translation>Slots 01–81</translation>
    </message>
    <message>
        <source>Ячейки</source>
        <translation>Slots</translation>
    </message>
    <message>
        <source>Выбранная ячейка</source>
        <translation>Selected slot</translation>
    </message>
    <message>
        <source>Выбранная ячейка крупно</source>
        <translation>Selected slot, enlarged</translation>
    </message>
    <message>
        <source>Обрезку можно сдвинуть мышью и увеличить колесом</source>
        <translation>Drag the crop with the mouse, zoom it with the wheel</translation>
    </message>
    <message>
        <source>Как фото приводится к размеру ячейки:</source>
        <translation>How a photo is brought to the slot's size:</translation>
    </message>
    <message>
        <source>Как цвета фото сводятся к 65 536 цветам телефона (16 бит), в предпросмотре и при записи:</source>
        <translation>How a photo's colours are brought to the phone's 65,536 colours (16 bit), in the preview and when written:</translation>
    </message>
    <message>
        <source>Увеличение обрезанного кадра: 100 % — фото заполняет ячейку, до 400 %. Колесо мыши над картинкой делает то же</source>
        <translation>Zoom of the crop: 100 % fills the slot with the photo, up to 400 %. The mouse wheel over the picture does the same</translation>
    </message>
    <message>
        <source>Какую часть фото оставить: влево — ближе к левому краю, вправо — к правому. Можно тянуть картинку мышью</source>
        <translation>Which part of the photo to keep: left is nearer its left edge, right nearer its right. The picture can be dragged with the mouse</translation>
    </message>
    <message>
        <source>Какую часть фото оставить: влево — ближе к верхнему краю, вправо — к нижнему. Можно тянуть картинку мышью</source>
        <translation>Which part of the photo to keep: left is nearer its top edge, right nearer its bottom. The picture can be dragged with the mouse</translation>
    </message>
    <message>
        <source>Выбрать фото…</source>
        <translation>Choose photos…</translation>
    </message>
    <message>
        <source>Встроенная картинка</source>
        <translation>Built-in picture</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Экспорт ячейки в PNG…</source>
        <translation>Export slot as PNG…</translation>
    </message>
    <message>
        <source>Экспорт всех в PNG…</source>
        <translation>Export all as PNG…</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Выбрать фото для ячейки</source>
        <translation>Choose photos for the slot</translation>
    </message>
    <message>
        <source>Вернуть встроенную картинку</source>
        <translation>Put the built-in picture back</translation>
    </message>
    <message>
        <source>Отменить последнее изменение</source>
        <translation>Undo the last change</translation>
    </message>
    <message>
        <source>Экспорт ячейки в PNG</source>
        <translation>Export the slot as PNG</translation>
    </message>
    <message>
        <source>Экспорт всех ячеек в PNG</source>
        <translation>Export all slots as PNG</translation>
    </message>
    <message>
        <source>Сохранить изменения в файл</source>
        <translation>Save the changes to the file</translation>
    </message>
    <message>
        <source>Подгонка фото:</source>
        <translation>Photo fit:</translation>
    </message>
    <message>
        <source>Сглаживание цветов (16 бит):</source>
        <translation>Colour dithering (16 bit):</translation>
    </message>
    <message>
        <source>Масштаб обрезки:</source>
        <translation>Crop zoom:</translation>
    </message>
    <message>
        <source>Сдвиг по горизонтали:</source>
        <translation>Horizontal shift:</translation>
    </message>
    <message>
        <source>Сдвиг по вертикали:</source>
        <translation>Vertical shift:</translation>
    </message>
    <message>
        <source>Загрузка фото</source>
        <translation>Loading photos</translation>
    </message>
    <message>
        <source>Фото целиком, в рамке — часть, которая останется в ячейке</source>
        <translation>The whole photo; the frame is the part the slot keeps</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отменить загрузку фото</source>
        <translation>Cancel loading the photos</translation>
    </message>
    <message>
        <source>Остановить загрузку фото; ячейки остаются как были (Esc)</source>
        <translation>Stop loading the photos; the slots stay as they were (Esc)</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>файл не пропатчен: здесь иконка самой прошивки</source>
        <translation>the file is not patched: this is the firmware's own icon</translation>
    </message>
    <message>
        <source>данные картинки выходят за конец файла</source>
        <translation>the picture's data runs past the end of the file</translation>
    </message>
    <message>
        <source>нет
картинки</source>
        <translation>no
picture</translation>
    </message>
    <message>
        <source>Обрезать</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Фото заполняет ячейку, лишнее обрезается поровну с двух сторон; кадр можно сдвинуть и увеличить ползунками ниже</source>
        <translation>The photo fills the slot, what is left over is cut off equally on both sides; move and zoom the crop with the sliders below</translation>
    </message>
    <message>
        <source>Вписать</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>Фото видно целиком, свободные края ячейки чёрные</source>
        <translation>The whole photo shows, the slot's free edges are black</translation>
    </message>
    <message>
        <source>Растянуть</source>
        <translation>Stretch</translation>
    </message>
    <message>
        <source>Фото растягивается по размеру ячейки, пропорции не сохраняются</source>
        <translation>The photo is stretched to the slot's size, its proportions are not kept</translation>
    </message>
    <message>
        <source>Флойд–Стейнберг</source>
        <translation>Floyd–Steinberg</translation>
    </message>
    <message>
        <source>Флойд–Стейнберг: ошибку цвета каждой точки переносит на соседние — плавные переходы без полос, средний цвет сохраняется</source>
        <translation>Floyd–Steinberg: each pixel's colour error goes on to its neighbours — smooth gradients without bands, the mean colour kept</translation>
    </message>
    <message>
        <source>Упорядоченное (узор 8×8)</source>
        <translation>Ordered (8×8 pattern)</translation>
    </message>
    <message>
        <source>Упорядоченное: постоянный узор 8×8, каждая точка сама по себе — ровная сетка вместо шума</source>
        <translation>Ordered: a fixed 8×8 pattern, each pixel on its own — an even grid instead of noise</translation>
    </message>
    <message>
        <source>Без сглаживания</source>
        <translation>No dithering</translation>
    </message>
    <message>
        <source>Без сглаживания: каждая точка к ближайшему цвету — на плавных переходах видны полосы</source>
        <translation>No dithering: each pixel to the nearest colour — bands show in smooth gradients</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Изображения (%1)</source>
        <translation>Images (%1)</translation>
    </message>
    <message numerus="yes">
        <source>нет места: при удалении языков %1×%2 помещается %n картинок</source>
        <translation>
            <numerusform>no room: removing the languages leaves room for %n picture at %1×%2</numerusform>
            <numerusform>no room: removing the languages leaves room for %n pictures at %1×%2</numerusform>
        </translation>
    </message>
    <message>
        <source> Внимание: %1</source>
        <translation> Warning: %1</translation>
    </message>
    <message>
        <source>.

Перечитать файл и снова внести в него изменения этого окна? Они будут показаны, но не записаны.</source>
        <translation>.

Read the file again and put this window's changes into it once more? They will be shown, not written.</translation>
    </message>
    <message>
        <source>Файл перечитан, изменения окна внесены снова (не записаны)</source>
        <translation>File read again, the window's changes put in once more (not written)</translation>
    </message>
    <message>
        <source>; не подошли к новой таблице иконок: %1</source>
        <translation>; not fitting the new icon table: %1</translation>
    </message>
    <message>
        <source>Отменено изменение ячейки %1.</source>
        <translation>Undone: the change to slot %1.</translation>
    </message>
    <message>
        <source>Снова сделано изменение ячейки %1.</source>
        <translation>Redone: the change to slot %1.</translation>
    </message>
    <message>
        <source>Отменено изменение ячеек %1.</source>
        <translation>Undone: the change to slots %1.</translation>
    </message>
    <message>
        <source>Снова сделано изменение ячеек %1.</source>
        <translation>Redone: the change to slots %1.</translation>
    </message>
    <message>
        <source>ячейки кончаются на 81</source>
        <translation>the slots end at 81</translation>
    </message>
    <message>
        <source>в ячейку %1 картинку не поставить: %2</source>
        <translation>slot %1 takes no picture: %2</translation>
    </message>
    <message>
        <source>Фото: %1, а ячеек подряд с %2 по %3, в которые можно поставить картинку, только %4 (%5).

Поставить в них первые %4 фото, а остальные не брать?</source>
        <translation>Photos: %1, but the slots from %2 to %3 in a row that take a picture are only %4 (%5).

Put the first %4 photos into them and leave the others out?</translation>
    </message>
    <message>
        <source>Ячейка %1: картинку сюда не поставить</source>
        <translation>Slot %1: no picture can go here</translation>
    </message>
    <message>
        <source>здесь значок самой прошивки, картинку абонента сюда не поставить</source>
        <translation>the firmware's own icon is here; a caller picture cannot go here</translation>
    </message>
    <message>
        <source>Действия</source>
        <translation>Actions</translation>
    </message>
    <message numerus="yes">
        <source>В ячейки %1 картинку абонента не поставить (почему — в подсказке ячейки). Ничего не изменено.</source>
        <translation><numerusform>Slot %1 takes no caller picture (its tooltip says why). Nothing was changed.</numerusform><numerusform>Slots %1 take no caller picture (their tooltips say why). Nothing was changed.</numerusform></translation>
    </message>
</context>
</TS>