/*
 * Runs the account program; a start that answers false exits with 0.
 */
#include "account/AccountApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    orvalo::AccountApp account(QCoreApplication::applicationDirPath());
    if (!account.start())
        return 0;
    return app.exec();
}
