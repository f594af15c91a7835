#include "p2EditServiceJobTMPLUnit.h"

#include "ContractPickers.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

QTime TimeOfDay(const Variant &v)
{
    const double d = v.isNullOrEmpty() ? 0.0 : v.toDateTime();
    return QTime::fromMSecsSinceStartOfDay(int(qRound64((d - std::floor(d)) * kMsPerDay)) % int(kMsPerDay));
}

} // namespace

TEditServiceJobTmplForm::TEditServiceJobTmplForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Редактор шаблона расписания"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddList(f, "EditWEEKDAY", QStringLiteral("день недели"), tp2RefElementServiceJobs::WeekDayItems());
    auto timeRow = [&](const char *check, const char *edit, const QString &caption, QCheckBox *&box, QTimeEdit *&time) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        box = new QCheckBox(row);
        box->setObjectName(QString::fromLatin1(check));
        time = new QTimeEdit(row);
        time->setObjectName(QString::fromLatin1(edit));
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        h->addWidget(box);
        h->addWidget(time, 1);
        f->addRow(caption, row);
        QCheckBox *b = box;
        connect(time, &QTimeEdit::timeChanged, this, [this, b](const QTime &t) {
            if (!Showing && t != QTime(0, 0))
                b->setChecked(true);
        });
    };
    timeRow("CheckStartTime", "EditStartTime", QStringLiteral("время начала"), CheckStartTime, EditStartTime);
    timeRow("CheckEndTime", "EditEndTime", QStringLiteral("время окончания"), CheckEndTime, EditEndTime);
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
    EditStartTime->setTime(TimeOfDay(Card.Values.value(QStringLiteral("EditStartTime"))));
    EditEndTime->setTime(TimeOfDay(Card.Values.value(QStringLiteral("EditEndTime"))));
    Showing = false;
}

TCardValues TEditServiceJobTmplForm::ReadCard(const TCardFields &Fields)
{
    TCardValues v = TRefCardForm::ReadCard(Fields);
    v.insert(QStringLiteral("EditStartTime"), Variant::fromDateTime(EditStartTime->time().msecsSinceStartOfDay() / kMsPerDay));
    v.insert(QStringLiteral("EditEndTime"), Variant::fromDateTime(EditEndTime->time().msecsSinceStartOfDay() / kMsPerDay));
    return v;
}
