#pragma once
// The window tests run in both languages (ctest runs each binary once more with
// KALVORO_TEST_LANGUAGE=en). These helpers give a test its language, the translation of a
// Russian text it compares, and every text a person sees in a widget tree, and say which of
// them are in the other language.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTreeView>
#include <QWidget>

#include <cstring>
#include <system_error>

#include "ui/Language.h"

namespace kalvoro::testing {

inline TLanguage TestLanguage() {
    const std::optional<TLanguage> chosen =
        ParseLanguage(qEnvironmentVariable("KALVORO_TEST_LANGUAGE"));
    return chosen.value_or(TLanguage::Russian);
}

// Applies the test's language and says which it is, so that the English run fails when its
// variable did not reach the program (ctest's FAIL_REGULAR_EXPRESSION; wine passes some not).
inline void ApplyTestLanguage() {
    ApplyLanguage(TestLanguage());
    qInfo("window language: %s", qPrintable(LanguageCode(CurrentLanguage())));
}

inline bool English() {
    return CurrentLanguage() == TLanguage::English;
}

// The text a window shows for its Russian source text, in the installed language.
inline QString Tr(const char* context, const char* russian) {
    return QCoreApplication::translate(context, russian);
}

// Every text a person can see or hear in the tree: captions, titles, tooltips, accessible
// names and descriptions, combo entries, menus and the actions behind them, edit contents.
inline QStringList VisibleTexts(QWidget* root) {
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts << text;
    };
    const auto addActions = [&add](const QList<QAction*>& actions, auto& self) -> void {
        for (QAction* action : actions) {
            add(action->text());
            // Qt makes a tooltip from the text when none is set.
            QString plain = action->text();
            plain.remove(QLatin1Char('&'));
            if (action->toolTip() != plain)
                add(action->toolTip());
            if (action->menu() != nullptr)
                self(action->menu()->actions(), self);
        }
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w->isWindow())
            add(w->windowTitle());
        add(w->toolTip());
        add(w->accessibleName());
        add(w->accessibleDescription());
        add(w->whatsThis());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w))
            add(group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(edit->text());
            add(edit->placeholderText());
        }
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            add(memo->toPlainText());
            add(memo->placeholderText());
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            add(box->text());
            add(box->informativeText());
        }
        addActions(w->actions(), addActions);
    }
    return texts;
}

// Texts that are the same in both windows: the system's own Latin (its title and the names in
// its instruction text, its three file-layer messages), the licence's name, the language
// entry that names both languages, and each language's own name.
inline QStringList SharedTexts() {
    return {QStringLiteral("Kalvoro by Varnek build 022"),
            QStringLiteral("Samsung Flash Imager"),
            QStringLiteral("Thanks to: Alex Example (the initial idea); Sam Sample (hosting); "
                           "Example Hosting Group (hosting)."),
            QStringLiteral("Cannot open file"),
            QStringLiteral("Stream read error"),
            QStringLiteral("Stream write error"),
            QStringLiteral("GNU GPL"),
            QString::fromUtf8("Язык / Language"),
            QString::fromUtf8("Русский"),
            QStringLiteral("English")};
}

// What of `texts` is not in `language`: in English any Cyrillic, in Russian a Latin sentence
// (two Latin words in a row, each with a small letter). `allowed` (file names, paths) and the
// shared texts are taken out first; numbers, version names, single Latin words (16 bit,
// SHA-256, *.png) and lists of format names (PNG, JPEG, WebP) pass.
inline QStringList InOtherLanguage(const QStringList& texts, TLanguage language,
                                   QStringList allowed = {}) {
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    static const QRegularExpression latinSentence(
        QStringLiteral("(?<![\\w./\\\\-])(?=[A-Za-z]*[a-z])[A-Za-z]{2,}[,;:]?\\s+"
                       "(?=[A-Za-z]*[a-z])[A-Za-z]{2,}(?![\\w.-]*[/\\\\])"));
    allowed << SharedTexts();
    // The operating system's own words (strerror; on Windows its system messages) come in the
    // system's language.
    static const QStringList systems = [] {
        QStringList words;
        for (int code = 1; code < 1400; ++code) {
            if (code < 140)
                words << QString::fromLocal8Bit(std::strerror(code));
            const QString message =
                QString::fromLocal8Bit(std::system_category().message(code)).trimmed();
            words << (message.endsWith(QLatin1Char('.')) ? message.chopped(1) : message);
        }
        words.removeAll(QString());
        return words;
    }();
    allowed << systems;
    QStringList wrong;
    for (const QString& text : texts) {
        QString rest = text;
        rest.remove(QLatin1Char('&'));  // mnemonics
        for (const QString& a : allowed)
            rest.replace(a, QStringLiteral(" 0 "));
        const QRegularExpressionMatch found =
            (language == TLanguage::English ? cyrillic : latinSentence).match(rest);
        if (found.hasMatch())
            wrong << QStringLiteral("«%1» in: %2").arg(found.captured(), text);
    }
    return wrong;
}

// Qt's own dialogs and boxes say every word in the language: in Russian each caption, button
// and tooltip of theirs holds Cyrillic (Qt's Russian loaded), in English none does. Paths,
// file names and filters (edits, combos, lists) and the application's name are not theirs.
inline QStringList QtDialogInOtherLanguage(QWidget* dialog, TLanguage language) {
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QStringList texts;
    QList<QWidget*> widgets = dialog->findChildren<QWidget*>();
    widgets.prepend(dialog);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(dialog) && w != dialog)
            continue;
        texts << w->toolTip();
        // A box's own label is the window's message, checked as one of its texts.
        auto* label = qobject_cast<QLabel*>(w);
        if (label != nullptr && qobject_cast<QMessageBox*>(dialog) == nullptr)
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
    }
    QStringList wrong;
    for (QString text : texts) {
        text.remove(QLatin1Char('&'));
        const bool words = text.contains(latin) || text.contains(cyrillic);
        // Qt's Russian keeps "OK" as it is.
        if (!words || text == QLatin1String("Kalvoro") || text == QLatin1String("OK"))
            continue;
        if (language == TLanguage::English ? text.contains(cyrillic) : !text.contains(cyrillic))
            wrong << text;
    }
    return wrong;
}

}  // namespace kalvoro::testing
