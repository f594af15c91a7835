/*
 * Builds the service card entirely in its constructor, through the Add helpers inherited from the
 * base. Rows appear in the order of the calls, so moving a call moves its field on the screen.
 */
#include "p2EditServiceJobsUnit.h"

#include "StaffBooks.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TEditServiceJobsForm::TEditServiceJobsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Услуга"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Название:"));
    AddRef(f, "EditServiceJobType", QStringLiteral("тип услуги"), RefElementClass<tp2RefElementServiceJobTypes>());
    AddCheck(main, "CheckIsPersonal", QStringLiteral("Персональная услуга"));
    AddCheck(main, "CheckIsEnabled", QStringLiteral("Активен"));
    // The two check boxes went straight into the main layout, below the first form layout. A
    // second form layout is needed to put the remaining rows under them; rows added to f would
    // land above the check boxes.
    auto *g = new QFormLayout;
    main->addLayout(g);
    AddDate(g, "EditDateCreated", QStringLiteral("дата активации"));
    AddDate(g, "EditDateClosed", QStringLiteral("дата закрытия"));
    // AddEdit returns the edit it made, so the alignment can be set in the same statement; sums
    // and percentages are right-aligned.
    AddEdit(g, "EditPrice", QStringLiteral("стоимость одного часа"))->setAlignment(Qt::AlignRight);
    AddEdit(g, "EditPriceMin", QStringLiteral("минимальная стоимость \nодного часа"))->setAlignment(Qt::AlignRight);
    AddEdit(g, "EditMaxDiscount", QStringLiteral("максимальный % скидки"))->setAlignment(Qt::AlignRight);
    AddRef(g, "EditID_PERFORMER", QStringLiteral("исполнитель"), RefElementClass<tp2RefElementPerformers>());
    // The three fees share one change handler, which computes nothing.
    AddEdit(g, "EditPerformerPrice", QStringLiteral("сумма за \n1 участника"))->setAlignment(Qt::AlignRight);
    AddEdit(g, "EditPerformerSummary", QStringLiteral("сумма \nза услугу"))->setAlignment(Qt::AlignRight);
    AddEdit(g, "EditPerformerPercent", QStringLiteral("% от суммы \nуслуги"))->setAlignment(Qt::AlignRight);
    AddEdit(g, "EditID", QStringLiteral("ID:"), true);
    AddButtons(main);
}
