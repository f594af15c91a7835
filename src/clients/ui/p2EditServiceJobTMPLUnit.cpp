/*
 * Lays out the weekly template card in its constructor, the one method defined here: day, times,
 * duration and two references go into a form layout, with the check box and buttons below it. Rows
 * appear in the order of the calls.
 */
#include "p2EditServiceJobTMPLUnit.h"

#include "ContractPickers.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

TEditServiceJobTmplForm::TEditServiceJobTmplForm(QWidget *parent) : TCardTimesForm(parent)
{
    setWindowTitle(QStringLiteral("Редактор шаблона расписания"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddList(f, "EditWEEKDAY", QStringLiteral("день недели"), tp2RefElementServiceJobs::WeekDayItems());
    AddTimes(f, QStringLiteral("время начала"), QStringLiteral("время окончания"));
    // These four public pointers are plain copies of the base's StartTime and EndTime members, so
    // they are taken after AddTimes has run.
    CheckStartTime = StartTime.Check;
    EditStartTime = StartTime.Edit;
    CheckEndTime = EndTime.Check;
    EditEndTime = EndTime.Edit;
    AddEdit(f, "EditDuration", QStringLiteral("продолжительность в минутах"), true);
    AddRef(f, "EditID_PERFORMER", QStringLiteral("Исполнитель:"), RefElementClass<tp2RefElementPerformers>());
    AddRef(f, "EditID_ORG", QStringLiteral("Клиент (для индивидуальных услуг):"), RefElementClass<tp2RefElementClubMans>());
    AddCheck(main, "CheckAutoJournal", QStringLiteral("Используется при автоматической генерации нового расписания"));
    AddButtons(main);
}
