/*
 * Declares the widget behind the four list windows, whose subclasses differ only in the NameList
 * entry they pass to the constructor. A name and a remark edit accompany the ListFrame.
 */
#pragma once

#include <QGroupBox>

class QLineEdit;

namespace orvalo {

class ListFrame;
struct NameList;
struct WindowContext;

// One window for the four category and contact lists; NameList holds their differences.
class TfrmNameList : public QWidget
{
    Q_OBJECT
public:
    TfrmNameList(WindowContext &ctx, const NameList &list, QWidget *parent = nullptr);
    ListFrame *frame() const { return m_frame; }
    QGroupBox *panel() const { return m_panel; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *remarkEdit() const { return m_remark; }
    void Ref();

private:
    void showRow();
    void startNew();
    void startModify();
    void save();
    void backToBrowse();
    void remove();
    void addPopupItems();

    // Context and list are kept as references, so both must outlive the widget.
    WindowContext &m_ctx;
    const NameList &m_list;
    QGroupBox *m_panel;
    QLineEdit *m_name, *m_remark;
    ListFrame *m_frame;
};

} // namespace orvalo
