#pragma once

#include "core/Books.h"
#include "core/ui/WindowContext.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace orvalo {

class NewBookFields;

// A later book: the common fields and, for six lists, copy from a book, defaults, or nothing.
class TfrmNewBook1 : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewBook1(WindowContext &ctx, QWidget *parent = nullptr);

    struct Group
    {
        QString key;          // the refusal field of this group
        QComboBox *book;
        QRadioButton *copy;
        QRadioButton *defaults; // null for lists without defaults
        QRadioButton *empty;
    };

    NewBookFields *fields = nullptr;
    QList<Group> groups;
    QPushButton *saveButton = nullptr;
    Group &group(const QString &caption);

    void BitBtn1Click();

private:
    CopyOptions options() const;

    WindowContext &m_ctx;
    QStringList m_captions;
};

} // namespace orvalo
