#pragma once

#include <QDateEdit>
#include <QString>

class QDate;
class QWidget;

namespace orvalo {

// A date box showing "yyyy-mm-dd" with a calendar to pick from. Tab and Shift+Tab leave it at
// once; a whole date typed anywhere in it (20261001 or 2026-10-01) sets it; the arrow keys
// step the part under the cursor.
class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    DatePicker(const QDate &date, QWidget *parent);

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_digits; // of a date being typed
};

QDateEdit *makeDatePicker(const QDate &date, QWidget *parent);

} // namespace orvalo
