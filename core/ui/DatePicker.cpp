#include "core/ui/DatePicker.h"

#include <QKeyEvent>

namespace orvalo {

DatePicker::DatePicker(const QDate &date, QWidget *parent) : QDateEdit(date, parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
}

bool DatePicker::focusNextPrevChild(bool next)
{
    // Past the date edit's walk through its parts, which would keep Tab inside the field.
    return QWidget::focusNextPrevChild(next);
}

void DatePicker::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool dateKey = text.size() == 1 && ((text[0] >= u'0' && text[0] <= u'9') || text[0] == u'-')
                         && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!dateKey) {
        m_digits.clear();
        QDateEdit::keyPressEvent(event);
        return;
    }
    // Typed into one part, the digits of a whole date would not fit; they are gathered instead.
    if (text[0] != u'-')
        m_digits += text;
    if (m_digits.size() == 8) {
        const QDate typed = QDate::fromString(m_digits, QStringLiteral("yyyyMMdd"));
        if (typed.isValid())
            setDate(typed);
        m_digits.clear();
    }
    event->accept();
}

void DatePicker::focusInEvent(QFocusEvent *event)
{
    m_digits.clear();
    QDateEdit::focusInEvent(event);
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    m_digits.clear();
    QDateEdit::mousePressEvent(event);
}

QDateEdit *makeDatePicker(const QDate &date, QWidget *parent)
{
    return new DatePicker(date, parent);
}

} // namespace orvalo
