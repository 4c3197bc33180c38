#pragma once

#include "core/Books.h"

#include <QGroupBox>

class QLabel;
class QLineEdit;

namespace orvalo {

// The fields both new-book forms share: name, password twice, description, and the book count.
class NewBookFields : public QWidget
{
    Q_OBJECT
public:
    explicit NewBookFields(QWidget *parent = nullptr);

    // Refreshes the book count and the proposed name.
    void refresh(Books &books);
    NewBookRequest request() const;
    QHash<QString, QWidget *> fieldsByName() const;

    QLineEdit *name = nullptr;
    QLineEdit *password = nullptr;
    QLineEdit *confirm = nullptr;
    QLineEdit *remark = nullptr;
    QLabel *bookCount = nullptr;
};

} // namespace orvalo
