#include "p2EditServiceJobTMPLUnit.h"

#include "ContractPickers.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

TEditServiceJobTmplForm::TEditServiceJobTmplForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Редактор шаблона расписания"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddList(f, "EditWEEKDAY", QStringLiteral("день недели"), tp2RefElementServiceJobs::WeekDayItems());
    FStart = AddCardTimeEdits(this, f, "CheckStartTime", "EditStartTime", QStringLiteral("время начала"), &Showing);
    FEnd = AddCardTimeEdits(this, f, "CheckEndTime", "EditEndTime", QStringLiteral("время окончания"), &Showing);
    CheckStartTime = FStart.Check;
    EditStartTime = FStart.Edit;
    CheckEndTime = FEnd.Check;
    EditEndTime = FEnd.Edit;
    AddEdit(f, "EditDuration", QStringLiteral("продолжительность в минутах"), true);
    AddRef(f, "EditID_PERFORMER", QStringLiteral("Исполнитель:"), RefElementClass<tp2RefElementPerformers>());
    AddRef(f, "EditID_ORG", QStringLiteral("Клиент (для индивидуальных услуг):"), RefElementClass<tp2RefElementClubMans>());
    AddCheck(main, "CheckAutoJournal", QStringLiteral("Используется при автоматической генерации нового расписания"));
    AddButtons(main);
}

void TEditServiceJobTmplForm::ShowCard(const TRefCard &Card)
{
    TRefCardForm::ShowCard(Card);
    Showing = true;
    ShowCardTime(FStart, Card.Values.value(QStringLiteral("EditStartTime")));
    ShowCardTime(FEnd, Card.Values.value(QStringLiteral("EditEndTime")));
    Showing = false;
}

TCardValues TEditServiceJobTmplForm::ReadCard(const TCardFields &Fields)
{
    TCardValues v = TRefCardForm::ReadCard(Fields);
    v.insert(QStringLiteral("EditStartTime"), CardTimeValue(FStart));
    v.insert(QStringLiteral("EditEndTime"), CardTimeValue(FEnd));
    return v;
}
