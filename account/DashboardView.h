#pragma once

#include "core/Dashboard.h"

#include <QHash>
#include <QWidget>

class QLabel;

namespace orvalo {

// The money position on the main window's face: groups, captions, bold right-aligned values.
class DashboardView : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardView(QWidget *parent = nullptr);

    void show(const Dashboard &dashboard);
    // A book whose figures cannot be read shows why in place of every figure.
    void showError(const QString &message);
    QLabel *valueLabel(const QString &caption) const { return m_values.value(caption); }
    // The picture beside a field; clicking it emits pictureClicked with the field's caption.
    QLabel *picture(const QString &caption) const { return m_pictures.value(caption); }
    void setPictureEnabled(const QString &caption, bool enabled);

Q_SIGNALS:
    void pictureClicked(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QString, QLabel *> m_values;
    QHash<QString, QLabel *> m_pictures;
};

} // namespace orvalo
