/*
 * Loads Qt's qtbase translation for Chinese and installs it on the application object, which must
 * exist by then and owns the translator.
 */
#include "core/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvalo {

void installQtTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale system = QLocale::system();
    // A system set to zh_TW keeps it, while en_US becomes zh_CN.
    const QLocale chinese = system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        || translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        QCoreApplication::installTranslator(translator);
        // Set only after a successful load, so a later call tries again after a failure.
        installed = translator;
    } else {
        delete translator; // without the translations package Qt's texts stay English
    }
}

} // namespace orvalo
