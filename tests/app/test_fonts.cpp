// What the window's fonts rely on in Qt.
// - The start reads fontconfig's configuration on a thread ahead of Qt
//   (StartReadingFontConfiguration), which pays only while Qt takes fontconfig's current
//   configuration instead of loading one of its own: this program makes a configuration with one
//   installed family left out the current one before the application object, and Qt's font
//   database must then lack that family.
// - The window asks for its fonts by the installed family (InstalledFamily), which gives the
//   font Qt itself falls back to for a family that is not installed.

#include <fontconfig/fontconfig.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

#include "ui/Application.h"

using namespace kalvoro;

namespace {

const QString kLeftOut = QStringLiteral("Liberation Mono");

const char* const kLeaveOut = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont><rejectfont><pattern>
    <patelt name="family"><string>Liberation Mono</string></patelt>
  </pattern></rejectfont></selectfont>
</fontconfig>)";

FcConfig* Current = nullptr;

// Whether a configuration lists the family.
bool Lists(FcConfig* config, const QString& family) {
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    const bool listed = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return listed;
}

}  // namespace

class FontsTest : public QObject {
    Q_OBJECT

  private slots:
    void qtTakesFontconfigsCurrentConfiguration() {
        FcConfig* system = FcInitLoadConfigAndFonts();
        QVERIFY(system != nullptr);
        const bool installed = Lists(system, kLeftOut);
        FcConfigDestroy(system);
        QVERIFY2(installed, "Liberation Mono is not installed (fonts-liberation2)");
        QVERIFY(!Lists(Current, kLeftOut));

        const QStringList families = QFontDatabase::families();
        QVERIFY(families.contains(QStringLiteral("Liberation Sans")));
        QVERIFY2(!families.contains(kLeftOut), "Qt read a font configuration of its own");
        QCOMPARE(FcConfigGetCurrent(), Current);
    }

    // A family that is not installed is asked for by its first installed substitute, so that
    // the font is the one Qt would have fallen back to.
    void installedFamily_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("substitutes");
        QTest::addColumn<QString>("asked");
        const QString sans = QStringLiteral("Liberation Sans");
        QTest::newRow("installed") << sans << QStringList() << sans;
        QTest::newRow("installed, other case")
            << QStringLiteral("liberation SANS") << QStringList() << sans;
        QTest::newRow("original's font")
            << QStringLiteral("MS Sans Serif") << QStringList() << sans;
        QTest::newRow("first substitute missing")
            << QStringLiteral("Kalvoro Test Family A")
            << QStringList{QStringLiteral("Kalvoro Missing Family"), sans,
                           QStringLiteral("DejaVu Sans")}
            << sans;
        QTest::newRow("nothing installed") << QStringLiteral("Kalvoro Test Family B")
                                           << QStringList{QStringLiteral("Kalvoro Missing Family")}
                                           << QStringLiteral("Kalvoro Test Family B");
    }

    void installedFamily() {
        QFETCH(QString, family);
        QFETCH(QStringList, substitutes);
        QFETCH(QString, asked);
        if (!substitutes.isEmpty())
            QFont::insertSubstitutions(family, substitutes);
        QCOMPARE(InstalledFamily(family), asked);
        // The font drawn is the one the family itself would have given.
        QFont requested(family), resolved(InstalledFamily(family));
        requested.setPixelSize(11);
        resolved.setPixelSize(11);
        QCOMPARE(QFontInfo(resolved).family(), QFontInfo(requested).family());
    }
};

int main(int argc, char* argv[]) {
    // The system's configuration with one family left out, made current before Qt starts.
    Current = FcInitLoadConfig();
    if (Current == nullptr ||
        !FcConfigParseAndLoadFromMemory(Current, reinterpret_cast<const FcChar8*>(kLeaveOut),
                                        FcTrue) ||
        !FcConfigBuildFonts(Current) || !FcConfigSetCurrent(Current)) {
        qCritical("the test's font configuration could not be made");
        return 1;
    }
    TApplication app(argc, argv);
    FontsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fonts.moc"
