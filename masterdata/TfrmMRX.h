/*
 * Declares a dialog that keeps its widgets in arrays, so the same loops can build, load and save
 * them.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace orvalo {

struct WindowContext;

// The book's default items and switches; saved, they take effect at once.
class TfrmMRX : public QDialog
{
    Q_OBJECT
public:
    // The values index m_boxes and m_empty, so their order must match the tables in the .cpp.
    // NameCount stays last as the array size.
    enum Name { Member, Account, Income, Expense, Investment, Contact, NameCount };
    static constexpr int FlagCount = 8;

    explicit TfrmMRX(WindowContext &ctx, QWidget *parent = nullptr);
    QComboBox *nameBox(Name n) const { return m_boxes[n]; }
    QCheckBox *emptyBox(Name n) const { return m_empty[n]; }
    QCheckBox *flag(int i) const { return m_flags[i]; }
    void save();

private:
    WindowContext &m_ctx;
    QComboBox *m_boxes[NameCount] = {};
    QCheckBox *m_empty[NameCount] = {};
    QCheckBox *m_flags[FlagCount] = {};
};

} // namespace orvalo
