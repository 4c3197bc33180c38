#include "core/ui/platform/Look.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QStyleFactory>

namespace orvalo {

void useCommonLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Windows' own Chinese interface font first (YaHei UI since Windows 8, YaHei before), then the
    // Noto CJK face Linux shows, then the oldest Chinese sans face.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("SimHei")});
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    // The classes Qt's Windows theme gives fonts of their own (menus, message boxes, the status bar,
    // tool tips, item views and title bars) would keep the system's.
    for (const char *className : {"QMenu", "QMenuBar", "QMessageBox", "QStatusBar", "QTipLabel", "QAbstractItemView",
                                  "QMdiSubWindowTitleBar", "QDockWidgetTitle"}) {
        QFont own = QApplication::font(className);
        own.setFamilies(font.families());
        own.setStyleHint(QFont::SansSerif);
        QApplication::setFont(own, className);
    }
}

} // namespace orvalo
