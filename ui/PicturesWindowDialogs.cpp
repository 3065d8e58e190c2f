// The pictures window's file dialogs: what each of its choices asks for, then the action.

#include "ui/PicturesWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "pictures/PictureActions.h"
#include "ui/Language.h"
#include "ui/LocalPath.h"
#include "ui/PictureViews.h"

namespace kalvoro {

void TPicturesWindow::ChoosePhotos() {
    // Photos live in the pictures folder; the next time, in the folder they came from.
    if (photoFolder_.isEmpty()) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        photoFolder_ = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    }
    // As URLs, which keep a name's bytes (LocalPath.h).
    QStringList files;
    for (const QUrl& url : QFileDialog::getOpenFileUrls(
             this, tr("Фото для ячейки %1 и следующих").arg(SlotText(selected_)),
             QUrl::fromLocalFile(photoFolder_), PhotoFileFilter(), nullptr, FileDialogOptions()))
        files << ResolvedPath(PathOfUrl(url));
    if (!files.isEmpty()) {
        photoFolder_ = QFileInfo(files.front()).absolutePath();
    }
    PutPhotos(selected_, files);
}

void TPicturesWindow::ChooseExportSlot() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Сохранить картинку ячейки %1").arg(SlotText(selected_)),
        QString::fromStdString(PictureFileName(selected_)), QStringLiteral("PNG (*.png)"), nullptr,
        FileDialogOptions());
    // The path is empty when the dialog was cancelled; nothing is exported then.
    if (!path.isEmpty()) {
        ExportSlot(selected_, path);
    }
}

void TPicturesWindow::ChooseExportAll() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Папка для картинок 01.png … 81.png"), QString(),
                                          QFileDialog::ShowDirsOnly | FileDialogOptions());
    if (!folder.isEmpty()) {
        ExportAll(folder);
    }
}

void TPicturesWindow::ChooseFile() {
    const QUrl url = QFileDialog::getOpenFileUrl(this, tr("Пропатченный файл прошивки"), QUrl(),
                                                 tr("Файлы прошивки (*.bin);;Все файлы (*)"),
                                                 nullptr, FileDialogOptions());
    if (!url.isEmpty()) {
        OpenFile(ResolvedPath(PathOfUrl(url)));
    }
}

}  // namespace kalvoro
