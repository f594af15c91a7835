// The receipt window's client bar and prescription row.
#include "CashUnit.h"

#include "ComboeditClassHelper.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Creates the fields without placing them; buildClientBar puts them on the bar later and so must
// run after this.
void TCashFormClient::buildClientFields()
{
    // The client, additional information, e-mail and order fields (on the client bar).
    EditAgent = new TzvComboEdit(this);
    EditAgent->setObjectName(QStringLiteral("EditAgent"));
    FAgent = BindComboEditToElement(EditAgent, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"));
    FAgent->SetOnSetID([this](QObject *) {
        // FSyncing marks a client set by code. bindClient raises it around SetIDInt, so only a
        // change made outside that span applies the client's percents from here.
        if (!FSyncing)
            run([this] { FDesk->Discounts().ApplyClientPercents(FAgent->IDInt()); });
    });
    auto line = [&](QLineEdit *&e, const char *name) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
    };
    line(EditAddInfo, "EditAddInfo");
    line(EditEMail, "EditEMail");
    line(EditInfoPreq, "EditInfoPreq");
    // textEdited reports typing only, not setText, so the refresh methods can fill these fields
    // without writing back to the head.
    connect(EditAddInfo, &QLineEdit::textEdited, this, [this](const QString &t) { FDesk->Head().EditAddInfo = t; });
    connect(EditInfoPreq, &QLineEdit::textEdited, this, [this](const QString &t) { FDesk->Head().EditInfoPreq = t; });
    connect(EditEMail, &QLineEdit::textEdited, this, [this](const QString &t) { FDesk->Head().EditEMail = t; });

    PanelRecept = new QWidget(this);
    PanelRecept->setObjectName(QStringLiteral("PanelRecept"));
    auto *recept = new QHBoxLayout(PanelRecept);
    recept->setContentsMargins(0, 0, 0, 0);
    recept->addWidget(new QLabel(QStringLiteral("Рецепт:"), PanelRecept));
    auto receptEdit = [&](QLineEdit *&e, const char *name, const char *caption) {
        e = new QLineEdit(PanelRecept);
        e->setObjectName(QLatin1String(name));
        recept->addWidget(e);
        recept->addWidget(new QLabel(QString::fromUtf8(caption), PanelRecept));
    };
    receptEdit(EditReceptSeria, "EditReceptSeria", "-серия");
    receptEdit(EditReceptNumber, "EditReceptNumber", "-номер");
    receptEdit(EditReceptDate, "EditReceptDate", "-дата");
    recept->addStretch();
    // Hidden until refreshClientFields finds PanelReceptVisible set in the head.
    PanelRecept->setVisible(false);
}

void TCashFormClient::buildClientBar(QVBoxLayout *layout)
{
    ToolBarBtn1 = new QToolBar(this);
    ToolBarBtn1->setObjectName(QStringLiteral("ToolBarBtn1"));
    PopupMenusizesBtn = new QMenu(this);
    PopupMenusizesBtn->setObjectName(QStringLiteral("PopupMenusizesBtn"));
    auto *star = new QToolButton(ToolBarBtn1);
    star->setObjectName(QStringLiteral("BtnSizes"));
    star->setText(QStringLiteral("*"));
    star->setMenu(PopupMenusizesBtn);
    star->setPopupMode(QToolButton::InstantPopup);
    // A click on the button leaves the focus in the field being edited.
    star->setFocusPolicy(Qt::NoFocus);
    ToolBarBtn1->addWidget(star);
    ToolBarBtn1->addWidget(new QLabel(QStringLiteral(" Клиент:"), ToolBarBtn1));
    ToolBarBtn1->addWidget(EditAgent);
    // The label must exist before the bar is built; here it only moves to the bar and gets its
    // placeholder text.
    LabCashSummary->setParent(ToolBarBtn1);
    LabCashSummary->setText(QStringLiteral(" ?"));
    ToolBarBtn1->addWidget(LabCashSummary);
    ToolBarBtn1->addWidget(new QLabel(QStringLiteral(" Доп.инф.:"), ToolBarBtn1));
    ToolBarBtn1->addWidget(EditAddInfo);
    ToolBarBtn1->addWidget(new QLabel(QStringLiteral(" @"), ToolBarBtn1));
    ToolBarBtn1->addWidget(EditEMail);
    ToolBarBtn1->addWidget(new QLabel(QStringLiteral(" Зак:"), ToolBarBtn1));
    ToolBarBtn1->addWidget(EditInfoPreq);
    layout->addWidget(ToolBarBtn1);
    layout->addWidget(PanelRecept);
}

void TCashFormClient::bindClient()
{
    // The dispatch sets the client from a card.
    FDesk->Scan().ClientChosen = [this](qint64) {
        FSyncing = true;
        // The ID comes from the head, not from the argument, so the head must hold the new client
        // before ClientChosen is called. The flag is lowered right after, since later choices by
        // the user have to apply percents again.
        FAgent->SetIDInt(FDesk->Head().ClientID);
        FSyncing = false;
        EditAddInfo->setText(FDesk->Head().EditAddInfo);
        EditAddInfo->setCursorPosition(EditAddInfo->text().size());
        EditAddInfo->setFocus();
    };
}

void TCashFormClient::refreshClient()
{
    // The comparison keeps a refresh with an unchanged client from setting it again and running
    // the callback of buildClientFields.
    if (FAgent->IDInt() != FDesk->Head().ClientID)
        FAgent->SetIDInt(FDesk->Head().ClientID);
}

void TCashFormClient::refreshClientFields()
{
    // The text is set only when it differs, because setText moves the cursor to the end and clears
    // the undo history; a refresh during typing would otherwise disturb the user.
    if (EditInfoPreq->text() != FDesk->Head().EditInfoPreq)
        EditInfoPreq->setText(FDesk->Head().EditInfoPreq);
    if (EditAddInfo->text() != FDesk->Head().EditAddInfo)
        EditAddInfo->setText(FDesk->Head().EditAddInfo);
    if (EditEMail->text() != FDesk->Head().EditEMail)
        EditEMail->setText(FDesk->Head().EditEMail);
    PanelRecept->setVisible(FDesk->Head().PanelReceptVisible);
}

// Copies the fields into the head before a command uses it; ActionNew calls it first. The client
// text, prescription series and number have no edit handler in buildClientFields, so typing in
// them reaches the head through this method. The other three are copied as well, which covers text
// set by code, for which textEdited is not sent.
void TCashFormClient::syncFields()
{
    FDesk->Head().EditAgentText = EditAgent->text();
    FDesk->Head().EditAddInfo = EditAddInfo->text();
    FDesk->Head().EditEMail = EditEMail->text();
    FDesk->Head().EditInfoPreq = EditInfoPreq->text();
    FDesk->Head().ReceptSeria = EditReceptSeria->text();
    FDesk->Head().ReceptNumber = EditReceptNumber->text();
}
