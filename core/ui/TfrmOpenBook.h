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
    QPushButton *joinButton = nullptr; // 加入家庭账簿…
    QTextBrowser *startPage = nullptr;

    // Opens with this book chosen (a book just created) in place of the remembered one.
    void choose(const QString &book) { m_chosen = book; }

    void BitBtn1Click();
    // Joins a household book kept by another computer, then offers it for opening.
    void joinHousehold();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    WindowContext &m_ctx;
    bool m_shown = false;
    QString m_chosen;
};

} // namespace orvalo
