#include "QtUiPort.h"

#include "DesktopAlert.h"
#include "zvWaitunitF4.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

HintHandle TQtUiPort::PrepareHint(const HintSpec &spec)
{
    // Handles of closed alerts are forgotten as new ones come.
    for (auto it = FAlerts.begin(); it != FAlerts.end();)
        it = it.value() ? std::next(it) : FAlerts.erase(it);
    auto *alert = new TDesktopAlert(spec);
    const HintHandle h = FNext++;
    FAlerts.insert(h, alert);
    return h;
}

void TQtUiPort::ShowHint(HintHandle hint)
{
    if (TDesktopAlert *a = Alert(hint))
        a->Execute();
}

HintHandle TQtUiPort::RefreshHint(const HintSpec &spec)
{
    const auto items = AlertStack().Items();
    if (items.isEmpty())
        return 0;
    TDesktopAlert *oldest = items.first();
    oldest->Refresh(spec.Header, spec.Msg, spec.Sec * 1000);
    for (auto it = FAlerts.cbegin(); it != FAlerts.cend(); ++it)
        if (it.value() == oldest)
            return it.key();
    const HintHandle h = FNext++;
    FAlerts.insert(h, oldest);
    return h;
}

void TQtUiPort::CloseHints() { AlertStack().CloseAll(); }

int TQtUiPort::HintsCount() { return AlertStack().Count(); }

TDesktopAlert *TQtUiPort::Alert(HintHandle hint) const { return FAlerts.value(hint).data(); }

std::unique_ptr<IWaitView> TQtUiPort::CreateWaitView(TMyWait &wait) { return std::make_unique<TQtWaitView>(wait); }

void TQtUiPort::Beep() { QApplication::beep(); }

// Plain dialogs until the program's own message, confirm and query windows take their place.
void TQtUiPort::Message(TMessageKind kind, const QString &text, const QString &caption)
{
    QMessageBox box(kind == TMessageKind::Error     ? QMessageBox::Critical
                    : kind == TMessageKind::Warning ? QMessageBox::Warning
                                                    : QMessageBox::Information,
                    kind == TMessageKind::Error ? QStringLiteral("Ошибка") : caption, text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.addButton(QStringLiteral("Продолжить"), QMessageBox::AcceptRole);
    box.exec();
}

int TQtUiPort::Confirm(const ConfirmSpec &spec)
{
    QMessageBox box(QMessageBox::Question, spec.Caption.isEmpty() ? QStringLiteral("Подтверждение") : spec.Caption,
                    spec.Text.trimmed().isEmpty() ? QStringLiteral("Подтвердите операцию") : spec.Text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton *ok = box.addButton(spec.OkText.isEmpty() ? QStringLiteral("Да") : spec.OkText, QMessageBox::YesRole);
    QPushButton *no = box.addButton(spec.CancelText.isEmpty() ? QStringLiteral("Нет") : spec.CancelText,
                                    QMessageBox::NoRole);
    QPushButton *ignore = spec.IgnoreText.isEmpty() ? nullptr : box.addButton(spec.IgnoreText, QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == ok)
        return mrConfirmOk;
    if (ignore && box.clickedButton() == ignore)
        return mrConfirmIgnore;
    return mrConfirmNo;
}

bool TQtUiPort::Query(QuerySpec &spec)
{
    QDialog dlg;
    dlg.setWindowTitle(spec.Caption);
    auto *form = new QFormLayout;
    QDateEdit *d1 = nullptr, *d2 = nullptr;
    QDateTimeEdit *dtEdit = nullptr;
    QLineEdit *text = nullptr;
    QCalendarWidget *calendar = nullptr;
    switch (spec.Kind) {
    case TQueryKind::Date:
        d1 = new QDateEdit(dt::ToQDate(spec.Date1));
        form->addRow(spec.Label, d1);
        break;
    case TQueryKind::DateTime:
        dtEdit = new QDateTimeEdit(dt::ToQDateTime(spec.Date1));
        form->addRow(spec.Label, dtEdit);
        break;
    case TQueryKind::DateInterval:
        d1 = new QDateEdit(dt::ToQDate(spec.Date1));
        d2 = new QDateEdit(dt::ToQDate(spec.Date2));
        form->addRow(QStringLiteral("Начальная:"), d1);
        form->addRow(QStringLiteral("Конечная:"), d2);
        break;
    case TQueryKind::String:
    case TQueryKind::Password:
        text = new QLineEdit(spec.Text);
        if (spec.Kind == TQueryKind::Password)
            text->setEchoMode(QLineEdit::Password);
        form->addRow(spec.Label, text);
        break;
    case TQueryKind::Calendar:
        calendar = new QCalendarWidget;
        calendar->setSelectedDate(dt::ToQDate(spec.Date1));
        form->addRow(calendar);
        break;
    }
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (d1)
        spec.Date1 = dt::FromQDate(d1->date());
    if (d2)
        spec.Date2 = dt::FromQDate(d2->date());
    if (dtEdit)
        spec.Date1 = dt::FromQDateTime(dtEdit->dateTime());
    if (text)
        spec.Text = text->text();
    if (calendar)
        spec.Date1 = dt::FromQDate(calendar->selectedDate());
    return true;
}

std::shared_ptr<TQtUiPort> InstallQtUiPort()
{
    auto port = std::make_shared<TQtUiPort>();
    SetUiPort(port);
    return port;
}
