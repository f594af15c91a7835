#include "p2RefGoodsGroupsUnit.h"

#include "AppIniFile.h"
#include "DM.h"
#include "FbStatement.h"
#include "RefListColumns.h"
#include "p2DocReasonsRefUnit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QToolBar>

#include <memory>

namespace {
const char *const KeyCategory = "goodsgroupscat";
}

tP2RefGoodsGroupsForm::tP2RefGoodsGroupsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Справочник групп товаров"));
    SetRefListColumns(Grid, {
                                {"ID", "Код"},
                                {"CODE", "Символьный код"},
                                {"name", "Наименование"},
                                {"color", "Цвет выделения группы"},
                                {"color_font", "Цвет выделения группы для шрифта"},
                                {"nds", "НДС"},
                                {"max_percent", "Макс. % наценки"},
                                {"PRICE_PERCENT", "% наценки"},
                                {"PRICE_PERCENT1", "% нац.1"},
                                {"ISDISABLED", "Отключено"},
                            });
    auto *swatch = new TColorSwatchDelegate(Grid);
    for (int i = 0; i < Grid->Columns().Count(); ++i) {
        const QString field = Grid->Columns()[i]->FieldName().toUpper();
        if (field == QStringLiteral("COLOR") || field == QStringLiteral("COLOR_FONT"))
            Grid->setItemDelegateForColumn(i, swatch);
    }
    EditGoodsGroupsCat = new QComboBox(this);
    EditGoodsGroupsCat->setObjectName(QStringLiteral("EditGoodsGroupsCat"));
    ToolBar1->addWidget(new QLabel(QStringLiteral("Категория:"), this));
    ToolBar1->addWidget(EditGoodsGroupsCat);
    try {
        EditGoodsGroupsCat->addItem(QStringLiteral("Кодовые группы"), QVariant::fromValue(qint64(0)));
        if (DM()) {
            std::unique_ptr<fb::Statement> q(DM()->CreateFibQuery(nullptr, false, false));
            q->SetSQL(QStringLiteral("select id,name  from goods_groups_cat order by name"));
            q->Execute();
            while (q->HasRow() && !q->Eof()) {
                EditGoodsGroupsCat->addItem(q->Value(1).toString(), QVariant::fromValue(q->Value(0).toInt64()));
                if (!q->Next())
                    break;
            }
            q->Close(fb::EndAction::Commit);
        }
        const int item = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), QString::fromLatin1(KeyCategory), 0);
        EditGoodsGroupsCat->setCurrentIndex(item >= 0 && item < EditGoodsGroupsCat->count() ? item : 0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии справочника групп"));
    }
    if (auto *e = qobject_cast<Tp2RefElementGoodsGroups *>(Element()))
        e->SetIDGoodsGroupsCat(ChosenCategory());
    connect(EditGoodsGroupsCat, &QComboBox::currentIndexChanged, this, [this] { EditGoodsGroupsCatChange(); });
}

tP2RefGoodsGroupsForm::~tP2RefGoodsGroupsForm()
{
    GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), QString::fromLatin1(KeyCategory),
                                  EditGoodsGroupsCat->currentIndex());
}

qint64 tP2RefGoodsGroupsForm::ChosenCategory() const { return EditGoodsGroupsCat->currentData().toLongLong(); }

void tP2RefGoodsGroupsForm::EditGoodsGroupsCatChange()
{
    if (auto *e = qobject_cast<Tp2RefElementGoodsGroups *>(Element()))
        e->SetIDGoodsGroupsCat(ChosenCategory());
    if (Table->Active())
        ActionRefreshExecute();
}

void tP2RefGoodsGroupsForm::TableBeforeOpen()
{
    Tp2RefForm::TableBeforeOpen();
    Table->ListQuery().AddFilterParams({{QStringLiteral("goods_groups_cat"),
                                         QStringLiteral("a.id_goods_groups_cat is not distinct from :id_goods_groups_cat")}});
    const qint64 cat = ChosenCategory();
    Table->ListQuery().SetParam(QStringLiteral("id_goods_groups_cat"), cat == 0 ? Variant::null() : Variant(cat));
}

void tP2RefGoodsGroupsForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    SetFieldsDisplayFormat(Table, QStringLiteral("V; ; ;"), QStringLiteral("isdisabled"));
}
