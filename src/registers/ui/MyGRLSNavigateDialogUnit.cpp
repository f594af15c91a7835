#include "MyGRLSNavigateDialogUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TMyGRLSNavigateDialogForm::TMyGRLSNavigateDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MyGRLSNavigateDialogForm"));
    setWindowTitle(QStringLiteral("Подтверждение:"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Полученные с сайта данные не распознаны."), this));
    const struct
    {
        const char *Name;
        const char *Text;
        Choice C;
    } buttons[] = {
        {"ButtonPageExternal", "Показать полученный результат во внешнем браузере", PageExternal},
        {"ButtonPageEmbedded", "Показать результат во встроенном браузере", PageEmbedded},
        {"ButtonLinkExternal", "Открыть ссылку во внешнем браузере", LinkExternal},
        {"ButtonLinkEmbedded", "Открыть ссылку во встроенном браузере", LinkEmbedded},
        {"ButtonClose", "Закрыть", Close},
    };
    for (const auto &b : buttons) {
        auto *p = new QPushButton(QString::fromUtf8(b.Text), this);
        p->setObjectName(QString::fromLatin1(b.Name));
        const Choice c = b.C;
        connect(p, &QPushButton::clicked, this, [this, c] { Choose(c); });
        l->addWidget(p);
    }
}

void TMyGRLSNavigateDialogForm::Choose(Choice c)
{
    FChosen = c;
    if (c == Close)
        reject();
    else
        accept();
}
