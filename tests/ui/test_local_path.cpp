// Paths carried as their bytes (ui/LocalPath.h), and the Qt behaviour that makes it needed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "ui/LocalPath.h"

using namespace kalvoro;
namespace fs = std::filesystem;

class LocalPathTest : public QObject {
    Q_OBJECT

  private slots:
    // Seen on Qt 6.4.2: a name that is not UTF-8 decodes with U+FFFD, which encodes back as
    // EF BF BD, and QDir lists no such entry. Should this fail, Qt keeps such names itself and
    // LocalPath.h could give way to QFile::encodeName and Qt's own listing.
    void qtLosesNamesThatAreNotUtf8() {
#ifdef _WIN32
        QSKIP("Windows names are UTF-16");
#endif
        const QByteArray name("\xcf\xf0\xe8.bin");
        QCOMPARE(QFile::decodeName(name), QString(3, QChar(0xFFFD)) + QStringLiteral(".bin"));
        QVERIFY(QFile::encodeName(QFile::decodeName(name)) != name);
        testing::TempDir dir;
        const std::string file = dir.Path().string() + "/" + name.toStdString();
        {
            std::FILE* f = std::fopen(file.c_str(), "wb");
            QVERIFY(f != nullptr);
            std::fclose(f);
        }
        QVERIFY(fs::exists(fs::path(file)));
        QCOMPARE(QDir(QString::fromStdString(dir.Path().string())).entryList(QDir::Files),
                 QStringList());
    }

    void bytesComeBack_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");  // then the text is its plain decoding
        QTest::newRow("ASCII") << QByteArray("/tmp/x10.bin") << true;
        QTest::newRow("Cyrillic") << QByteArray("/tmp/\xd0\x9f\xd1\x80\xd0\xb8.bin") << true;
        QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x93\xb7.jpg") << true;
        QTest::newRow("CP1251") << QByteArray("/tmp/\xcf\xf0\xe8.bin") << false;
        QTest::newRow("cut sequence at the end") << QByteArray("a\xd0") << false;
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xb3\x8f") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("bytes that look escaped") << QByteArray("\\317") << true;
    }

    void bytesComeBack() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        const QString text = PathText(bytes.toStdString());
        QCOMPARE(PathBytes(text), bytes.toStdString());
        QCOMPARE(text == QString::fromUtf8(bytes), utf8);
    }

    void urlGivesTheBytes() {
#ifdef _WIN32
        QSKIP("Windows names are UTF-16");
#endif
        const QUrl url = QUrl::fromEncoded("file:///tmp/%CF%F0%E8%20%25.bin");
        QCOMPARE(PathBytes(PathOfUrl(url)), std::string("/tmp/\xcf\xf0\xe8 %.bin"));
        QCOMPARE(ShownPath(PathOfUrl(url)), QStringLiteral("/tmp/\\317\\360\\350 %.bin"));
    }

    // Each part that names nothing is the one entry that shows so; two alike name none.
    void typedPathFindsTheEntry() {
#ifdef _WIN32
        QSKIP("Windows names are UTF-16");
#endif
        testing::TempDir dir;
        const std::string root = dir.Path().string();
        fs::create_directory(fs::path(root + "/\xc0\xf0\xf5\xe8\xe2"));  // "Архив"
        const std::string file = root + "/\xc0\xf0\xf5\xe8\xe2/\xcf\xf0\xe8.bin";
        std::fclose(std::fopen(file.c_str(), "wb"));
        const QString base = QString::fromStdString(root);
        const QString fffd(QChar(0xFFFD));
        QCOMPARE(PathBytes(ResolvedPath(base + "/\\300\\360\\365\\350\\342/\\317\\360\\350.bin")),
                 file);
        QCOMPARE(PathBytes(
                     ResolvedPath(base + "/" + fffd.repeated(5) + "/" + fffd.repeated(3) + ".bin")),
                 file);
        // "Пра.bin" decodes alike: which one was meant cannot be told.
        std::fclose(std::fopen((root + "/\xc0\xf0\xf5\xe8\xe2/\xcf\xf0\xe0.bin").c_str(), "wb"));
        const QString ambiguous = base + "/" + fffd.repeated(5) + "/" + fffd.repeated(3) + ".bin";
        QCOMPARE(ResolvedPath(ambiguous), ambiguous);
        const QString missing = base + QStringLiteral("/none/\\317.bin");
        QCOMPARE(ResolvedPath(missing), missing);
    }
};

QTEST_APPLESS_MAIN(LocalPathTest)
#include "test_local_path.moc"
