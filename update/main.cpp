/*
 * Enters the event loop only if start() returns true; otherwise exits with 0.
 */
#include "update/UpdateApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    orvalo::UpdateApp updater(QCoreApplication::applicationDirPath());
    if (!updater.start())
        return 0;
    return app.exec();
}
