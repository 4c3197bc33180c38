#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

namespace orvalo {

// The book's row of SMRX: default names and switches.
struct DefaultItems
{
    QString FName, AName, IName, OName, TName, PName;
    bool D_I = false, D_O = false, D_C = false, D_B = false, D_D = false, D_T = false;
    bool TX_M = true, TX_T = false;
};

// Values of the open book that every window reads; the application owns one.
struct RunTimeValues
{
    QString CurrentBook;
    QString ListOrder = QStringLiteral("5");
    QString EntryOrder = QStringLiteral("3");
    orvalo::DefaultItems DefaultItems;
    QString TodayText; // "yyyy-mm-dd", fixed at start-up
    // Milliseconds since the epoch, for the stamps of a synced book's ops; tests set their own clock.
    std::function<qint64()> wallClock = [] { return QDateTime::currentMSecsSinceEpoch(); };

    QDate today() const { return QDate::fromString(TodayText, QStringLiteral("yyyy-MM-dd")); }
    QString currentMonth() const { return TodayText.left(7); }
    bool hasBook() const { return !CurrentBook.isEmpty(); }

    static QString dateText(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
};

} // namespace orvalo
