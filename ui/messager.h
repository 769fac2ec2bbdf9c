#pragma once

#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QWidget>

QT_BEGIN_NAMESPACE
namespace Ui {
class MessagerWidget;
}
QT_END_NAMESPACE

namespace norvik::regist {

// The translucent 80 x 80 wait overlay with the animated picture, shown over its owner (the main
// window) while a long request runs. A top-level window of its own: the owner is no Qt parent.
class Messager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Messager)
    Q_PROPERTY(QString message READ message WRITE setMessage)

public:
    explicit Messager(QWidget *owner);
    ~Messager() override;

    QString message() const;
    void setMessage(const QString &text);

    // Shows the overlay with its top-left corner at the centre of the owner.
    void showAtOwner();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QScopedPointer<Ui::MessagerWidget> m_ui;
    QPointer<QWidget> m_owner;
};

} // namespace norvik::regist
