// What the main window says after the system's own texts: what a file is when it is not the
// version chosen, which layout a patch wrote, where the original is kept and what comes next.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include "patch/Actions.h"
#include "ui/LocalPath.h"
#include "ui/uMain.h"
#include "ui/uMainShared.h"

namespace kalvoro {

using namespace main_window;

namespace {

QString VersionName(int version) {
    return IsKnownFirmware(version) ? U(KnownFirmwares[static_cast<std::size_t>(version)].Name)
                                    : QString();
}

}  // namespace

QString TForm1::FileKindText(const TFirmwareKind& kind) {
    const QString name = VersionName(kind.Version);
    if (name.isEmpty())
        return tr(
            "Версию файла определить не удалось: это не одна из четырёх известных "
            "прошивок.");
    if (!kind.Patched)
        return tr("Файл — прошивка %1, ещё не пропатченная.").arg(name);
    // The upper-memory patch leaves the signature; the language patch overwrites it.
    return kind.Signed
               ? tr("Файл — прошивка %1, уже пропатченная методом хранения в верхней памяти.")
                     .arg(name)
               : tr("Файл — прошивка %1, уже пропатченная методом удаления языков.").arg(name);
}

QString TForm1::MismatchDetails(const TFirmwareDecision& decision) {
    return FileKindText(decision.File) + U("\n") +
           tr("Выбрана прошивка %1: если продолжить, файл будет изменён по её адресам.")
               .arg(VersionName(decision.Version));
}

QString TForm1::PatchDoneDetails(const TFirmwareDecision& decision, const TPatchResult& written) {
    QStringList parts;
    // Ignore was pressed on the mismatch question: the layout written is the one chosen.
    if (decision.Result == TConfirmResult::Mismatch) {
        parts << tr("Записано по адресам прошивки %1, выбранной вручную. %2")
                     .arg(VersionName(decision.Version), FileKindText(decision.File));
    }
    const QString backup = QDir::toNativeSeparators(ShownFile(written.Commit.BackupFile));
    switch (written.Commit.Backup) {
        case TBackupState::Made:
            parts << tr("Исходный файл сохранён рядом как %1.").arg(backup);
            break;
        case TBackupState::Kept:
            parts << tr("Самый первый исходный файл по-прежнему хранится в %1.").arg(backup);
            break;
        case TBackupState::NotOriginal:
            parts << tr(
                "Резервная копия не сделана: файл уже был изменён, а вернуть можно "
                "только исходный.");
            break;
        case TBackupState::None:
            break;
    }
    if (written.Commit.Backup == TBackupState::Made ||
        written.Commit.Backup == TBackupState::Kept) {
        parts << tr(
            "Вернуть его на место: «Вернуть исходный файл…» в контекстном меню этого "
            "окна (правая кнопка мыши).");
    }
    parts << tr("Дальше — свои картинки абонентов: кнопка «Картинки абонентов…».");
    return parts.join(U("\n\n"));
}

}  // namespace kalvoro
