#pragma once

#include "core/ui/WindowContext.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace orvalo {

// Opens a book after checking its password; can remember the book and the password.
class TfrmOpenBook : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpenBook(WindowContext &ctx, QWidget *parent = nullptr);

    QComboBox *bookBox = nullptr;
    QLineEdit *password = nullptr;
    QCheckBox *rememberBook = nullptr;
    QCheckBox *rememberPassword = nullptr;
    QPushButton *openButton = nullptr;
    QPushButton *quitButton = nullptr;
    QTextBrowser *startPage = nullptr;

    // Opens with this book chosen (a book just created) in place of the remembered one.
    void choose(const QString &book) { m_chosen = book; }

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    WindowContext &m_ctx;
    bool m_shown = false;
    QString m_chosen;
};

} // namespace orvalo
