// What the main window does beyond its original handlers: a dropped file, closing with its
// pictures windows, restore, about and the language.
#include "ui/uMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "file/Commit.h"
#include "file/Path.h"
#include "patch/Actions.h"
#include "texts/Instructions.h"
#include "texts/Messages.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/FittedCaption.h"
#include "ui/Language.h"
#include "ui/LocalPath.h"
#include "ui/PicturesWindow.h"
#include "ui/RadioGroup.h"
#include "ui/uMainShared.h"
namespace kalvoro {

using namespace main_window;

namespace {

// Why a drop names no firmware file, or empty when it names one (then in *file).
QString DropRefusal(const QMimeData* data, QString* file) {
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1) {
        return QCoreApplication::translate("kalvoro::TForm1",
                                           "Перетащите только один файл прошивки.");
    }
    if (!urls.first().isLocalFile()) {
        return QCoreApplication::translate(
            "kalvoro::TForm1", "Перетащите файл прошивки с этого компьютера, а не адрес в сети.");
    }
    const QString path = PathOfUrl(urls.first());
    if (IsFolder(path)) {
        return QCoreApplication::translate("kalvoro::TForm1",
                                           "Это папка. Перетащите сам файл прошивки.");
    }
    *file = path;
    return {};
}

// Naming the file asks the source for no move: a file manager never deletes what was dropped.
bool TakeDrop(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        return false;
    }
    if ((event->possibleActions() & Qt::LinkAction) != 0) {
        event->setDropAction(Qt::LinkAction);
    } else if ((event->possibleActions() & Qt::CopyAction) != 0) {
        event->setDropAction(Qt::CopyAction);
    } else {
        return false;
    }
    event->accept();
    return true;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!TakeDrop(event)) {
        event->ignore();
    }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!TakeDrop(event)) {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    QString file;
    const QString refusal = DropRefusal(event->mimeData(), &file);
    if (!refusal.isEmpty()) {
        event->ignore();
        // Once the drop is over: the file manager is not kept waiting while the box is up.
        QTimer::singleShot(0, this, [this, refusal] { ShowMessage(this, refusal); });
        return;
    }
    if (!TakeDrop(event)) {
        event->ignore();
        return;
    }
    // As «Открыть» names a chosen file; then, the drop being this program's own way in, the
    // file is identified as «Анализ» does, once the drop is over.
    SetPath(QDir::toNativeSeparators(QDir::cleanPath(file)));
    QTimer::singleShot(0, this, [this] { Guarded([this] { btnAnalyzeClick(this); }); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    for (const QPointer<TPicturesWindow>& window : pictures_) {
        // Its own close asks about unsaved changes; Cancel there keeps this window open too.
        if (window != nullptr && window->isVisible() && !window->close()) {
            event->ignore();
            return;
        }
    }
    pictures_.clear();
    event->accept();
}

void TForm1::OpenPictures() {
    TPicturesWindow* window = ShowPicturesWindow(Path());
    std::erase_if(pictures_, [](const QPointer<TPicturesWindow>& open) { return open.isNull(); });
    if (std::find(pictures_.begin(), pictures_.end(), window) == pictures_.end()) {
        pictures_.emplace_back(window);
    }
}

void TForm1::RestoreOriginalFile() {
    const TPath path = FileName();
    const QString file = QDir::toNativeSeparators(ShownFile(path.String()));
    const QString backup = QDir::toNativeSeparators(ShownFile(BackupPathOf(path)));
    const QString keptAs = QDir::toNativeSeparators(ShownFile(KeptPathOf(path)));
    const bool olderKept = PathExists(PathText(KeptPathOf(path)));
    // Pictures not yet written cannot go into the original: they are given up here, or saved
    // first into the file that becomes NAME.patched.
    const std::vector<TPicturesWindow*> windows = PicturesWindowsOn(Path());
    int unsaved = 0;
    for (const TPicturesWindow* window : windows)
        unsaved += window->HasChanges() ? window->Model().ChangedCount() : 0;

    QString question = tr("Вернуть исходный файл?\n\nФайл %1 будет заменён копией %2, сохранённой "
                          "перед первым изменением. Копия останется на месте.")
                           .arg(file, backup) +
                       U("\n\n");
    question += olderKept ? tr("Нынешний файл тоже сохраняется, но %1 от прошлого возврата уже "
                               "есть: заменить его нынешним файлом или оставить оба?")
                                .arg(keptAs)
                          : tr("Нынешний файл будет сохранён как %1.").arg(keptAs);
    if (unsaved > 0)
        question += U("\n\n") +
                    tr("В окне «Картинки абонентов» не записаны изменения ячеек: %n. В исходный "
                       "файл их записать нельзя: окно перечитает его, и они пропадут. Чтобы они "
                       "остались в %1, сначала запишите их (Ctrl+S в том окне).",
                       nullptr, unsaved)
                        .arg(keptAs);
    TOlderKept older = TOlderKept::Refuse;
    if (olderKept) {
        const int chosen = AskChoice(this, question, {tr("Заменить старый"), tr("Оставить оба")});
        if (chosen < 0)
            return;
        older = chosen == 0 ? TOlderKept::Replace : TOlderKept::KeepBoth;
    } else if (!AskYesNo(this, question)) {
        return;
    }
    // All or nothing, as kalvoro-cli restore; a file error goes to the error box.
    TRestoreResult result = RestoreOriginal(path, false, {}, older);
    const QString kept = QDir::toNativeSeparators(ShownFile(result.BackupFile));
    if (result.Outcome == TRestoreOutcome::NotOriginal && result.Forceable) {
        // Only a backup of no known version may be put back all the same, never another
        // version or a patched one.
        if (!AskYesNo(this, tr("Версию копии %1 определить не удалось: это может быть и не "
                               "исходная прошивка этого файла. Всё же вернуть её на место "
                               "файла %2?")
                                .arg(kept, file)))
            return;
        result = RestoreOriginal(path, true, {}, older);
    }
    switch (result.Outcome) {
        case TRestoreOutcome::NoBackup:
            ShowMessage(this,
                        tr("Копии исходного файла %1 нет, файл %2 не изменён.").arg(kept, file));
            return;
        case TRestoreOutcome::NotOriginal:
            ShowMessage(
                this,
                tr("%1 — не исходная прошивка этого файла, файл %2 не изменён.").arg(kept, file));
            return;
        case TRestoreOutcome::AlreadyOriginal:
            ShowMessage(this, tr("Файл %1 уже исходный: %2 — второе имя того же файла. Файл не "
                                 "изменён.")
                                  .arg(file, kept));
            return;
        case TRestoreOutcome::Restored:
            break;
    }
    // The file under the pictures windows is no longer the one they read.
    for (TPicturesWindow* window : windows)
        window->ReadAgain();
    const QString version =
        IsKnownFirmware(result.Version)
            ? U(" (") + U(KnownFirmwares[static_cast<std::size_t>(result.Version)].Name) + U(")")
            : QString();
    QString patched = result.Commit.BackupFile.empty()
                          ? QString()
                          : tr(" Изменённый файл сохранён как %1.")
                                .arg(QDir::toNativeSeparators(ShownFile(result.Commit.BackupFile)));
    if (older == TOlderKept::Replace && !result.ReplacedOlder && olderKept)
        patched += tr(" Прежний %1 заменить не удалось, он остался на месте.").arg(keptAs);
    else if (older == TOlderKept::KeepBoth && result.Commit.BackupFile != KeptPathOf(path))
        patched += tr(" Прежний %1 остался на месте.").arg(keptAs);
    if (!windows.empty())
        patched += tr(" Окно «Картинки абонентов» перечитало файл.");
    ShowMessage(this, tr("Файл %1 восстановлен из %2%3.").arg(file, kept, version) + patched);
}

void TForm1::ShowAbout() {
    ShowMessage(
        this,
        tr("%1, версия %2").arg(U(msg::ApplicationTitle), QApplication::applicationVersion()) +
            tr("\n\nПатчит прошивку телефона, чтобы он показывал большие картинки "
               "абонентов.\n\nИсходный файл сохраняется рядом с ним как ИМЯ.orig "
               "(X10XEWK2.bin → X10XEWK2.bin.orig); «Вернуть исходный файл…» в "
               "контекстном меню окна ставит его обратно.\n\nТо же из командной "
               "строки: kalvoro-cli.\n\nСвободная программа под лицензией GNU GPL "
               "версии 3 или более поздней (GPL-3.0-or-later)."));
}

void TForm1::ChooseLanguage(int language) {
    const auto chosen = static_cast<TLanguage>(language);
    if (!StoreLanguage(chosen)) {
        ShowErrorBox(this, tr("Выбор языка не сохранён: файл %1 записать нельзя.")
                               .arg(QDir::toNativeSeparators(LanguageSettingsFile())));
        return;
    }
    if (chosen != CurrentLanguage())
        ShowMessage(this, tr("Язык окна сменится при следующем запуске Kalvoro."));
}

}  // namespace kalvoro
