// The language chosen in the window is kept in $XDG_CONFIG_HOME/kalvoro/language (on Windows in
// %LOCALAPPDATA%\kalvoro\language). Whatever lies
// at that name, reading it never waits and never goes through a link, and keeping a choice puts
// a file of its own there instead of writing into what the name points at.

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tests/support/TempDir.h"
#include "ui/Language.h"

namespace kalvoro {
namespace {

namespace fs = std::filesystem;

enum class TThere { Nothing, File, LinkToFile, DanglingLink, Fifo, Folder };

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What StoredLanguage gives, or the end of the program should it not come back.
std::optional<TLanguage> StoredWithoutWaiting() {
    auto stored = std::async(std::launch::async, StoredLanguage);
    if (stored.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        std::fprintf(stderr, "FAIL: reading the language setting did not come back\n");
        std::_Exit(1);
    }
    return stored.get();
}

// Points the setting's folder's parent at `dir`, as the variable of this system does.
void ConfigHome(const fs::path& dir) {
#ifdef _WIN32
    const char* const variable = "LOCALAPPDATA";
#else
    const char* const variable = "XDG_CONFIG_HOME";
#endif
    qputenv(variable, QByteArray::fromStdString(testing::Utf8(dir)));
}

}  // namespace

class LanguageSetting : public QObject {
    Q_OBJECT

  private slots:
    void whatLiesThere_data() {
        QTest::addColumn<int>("there");
        QTest::addColumn<QByteArray>("text");  // of the file, or of the link's target
        QTest::addColumn<int>("read");         // the language read, -1 for none
        QTest::addColumn<bool>("stored");      // whether a choice can be kept there
        const int none = -1, english = int(TLanguage::English), russian = int(TLanguage::Russian);
        QTest::newRow("nothing") << int(TThere::Nothing) << QByteArray() << none << true;
        QTest::newRow("en") << int(TThere::File) << QByteArray("en\n") << english << true;
        QTest::newRow("RU, no newline") << int(TThere::File) << QByteArray("RU") << russian << true;
        QTest::newRow("another text") << int(TThere::File) << QByteArray("de\n") << none << true;
        QTest::newRow("empty") << int(TThere::File) << QByteArray() << none << true;
        QTest::newRow("link to a file")
            << int(TThere::LinkToFile) << QByteArray("en\n") << none << true;
        QTest::newRow("dangling link") << int(TThere::DanglingLink) << QByteArray() << none << true;
        QTest::newRow("FIFO") << int(TThere::Fifo) << QByteArray() << none << true;
        QTest::newRow("folder") << int(TThere::Folder) << QByteArray() << none << false;
    }

    void whatLiesThere() {
        QFETCH(int, there);
        QFETCH(QByteArray, text);
        QFETCH(int, read);
        QFETCH(bool, stored);
        const auto kind = static_cast<TThere>(there);
#ifdef _WIN32
        if (kind == TThere::LinkToFile || kind == TThere::DanglingLink || kind == TThere::Fifo)
            QSKIP("links need a privilege on Windows, and it has no FIFOs among files");
#endif
        testing::TempDir dir;
        const fs::path folder = dir / "kalvoro";
        const fs::path setting = folder / "language";
        const fs::path target = dir / "target";
        fs::create_directory(folder);
        ConfigHome(dir.Path());
        QCOMPARE(LanguageSettingsFile(),
                 QDir::fromNativeSeparators(QString::fromStdString(testing::Utf8(setting))));
        switch (kind) {
            case TThere::Nothing:
                break;
            case TThere::File:
                Write(setting, text.toStdString());
                break;
            case TThere::LinkToFile:
                Write(target, text.toStdString());
                fs::create_symlink(target, setting);
                break;
            case TThere::DanglingLink:
                fs::create_symlink(target, setting);
                break;
            case TThere::Fifo:
#ifndef _WIN32
                QCOMPARE(::mkfifo(setting.c_str(), 0600), 0);
#endif
                break;
            case TThere::Folder:
                fs::create_directory(setting);
                break;
        }

        const std::optional<TLanguage> language = StoredWithoutWaiting();
        QCOMPARE(language ? int(*language) : -1, read);

        QCOMPARE(StoreLanguage(TLanguage::Russian), stored);
        // Only the setting is left in its folder: no temporary.
        QCOMPARE(testing::FolderEntries(folder), std::set<std::string>{"language"});
        if (stored) {
            QVERIFY(fs::is_regular_file(fs::symlink_status(setting)));
            QCOMPARE(Contents(setting), std::string("ru\n"));
            QCOMPARE(StoredWithoutWaiting(), std::optional<TLanguage>(TLanguage::Russian));
        } else {
            QVERIFY(fs::is_directory(fs::symlink_status(setting)));
        }
        // A link's target is left as it was, or not made.
        if (kind == TThere::LinkToFile)
            QCOMPARE(Contents(target), text.toStdString());
        if (kind == TThere::DanglingLink)
            QVERIFY(!fs::exists(fs::symlink_status(target)));
    }

    // The folder is made when there is none.
    void folderMade() {
        testing::TempDir dir;
        ConfigHome(dir / "config");
        QVERIFY(StoreLanguage(TLanguage::English));
        QCOMPARE(Contents(dir / "config" / "kalvoro" / "language"), std::string("en\n"));
        QCOMPARE(StoredLanguage(), std::optional<TLanguage>(TLanguage::English));
    }
};

}  // namespace kalvoro

QTEST_GUILESS_MAIN(kalvoro::LanguageSetting)
#include "test_language_setting.moc"
