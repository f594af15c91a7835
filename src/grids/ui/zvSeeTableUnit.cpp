/*
 * Shows one table file in an editable grid and writes the whole file again after a posted or
 * deleted record. SetTable picks the reader by extension, loads the records into CDS and notes the
 * kind, path and header details that writeBack needs to produce the same sort of file. The toolbar
 * buttons act on CDS, whose event handlers then call writeBack and UpdateLabel. The path, kind and
 * format fields are the state shared between loading and writing, so SetTable must have succeeded
 * before an edit can reach a file.
 */
#include "zvSeeTableUnit.h"

#include "DbfTable.h"
#include "ParadoxTable.h"
#include "zvDB.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

TSeeTableForm::TSeeTableForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeeTableForm"));
    setWindowTitle(QStringLiteral("Просмотр таблицы"));
    // Closing the window deletes the form, so it must be created with new, and a pointer to it is
    // dead after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *lay = new QVBoxLayout(this);
    DBNavigator = new QToolBar(this);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    struct Button { const char *name; const char *text; const char *hint; };
    const Button buttons[] = {{"nbFirst", "|<", "Первая запись"},       {"nbPrior", "<", "Предыдущая запись"},
                              {"nbNext", ">", "Следующая запись"},     {"nbLast", ">|", "Последняя запись"},
                              {"nbInsert", "+", "Добавить"},           {"nbDelete", "−", "Удалить"},
                              {"nbEdit", "^", "Редактировать"},        {"nbPost", "v", "Подтвердить изменения"},
                              {"nbCancel", "x", "Отменить изменения"}, {"nbRefresh", "@", "Обновить информацию"}};
    for (const Button &b : buttons) {
        QAction *a = DBNavigator->addAction(QString::fromUtf8(b.text));
        a->setObjectName(QString::fromLatin1(b.name));
        a->setToolTip(QString::fromUtf8(b.hint));
        const QString n = a->objectName();
        // The name is captured by value because the loop variable is gone by the time a button is
        // pressed.
        connect(a, &QAction::triggered, this, [this, n] {
            if (!CDS.Active())
                return;
            if (n == QLatin1String("nbFirst")) CDS.First();
            else if (n == QLatin1String("nbPrior")) CDS.Prior();
            else if (n == QLatin1String("nbNext")) CDS.Next();
            else if (n == QLatin1String("nbLast")) CDS.Last();
            else if (n == QLatin1String("nbInsert")) CDS.Insert();
            else if (n == QLatin1String("nbDelete")) CDS.Delete();
            else if (n == QLatin1String("nbEdit")) CDS.Edit();
            else if (n == QLatin1String("nbPost")) CDS.Post();
            else if (n == QLatin1String("nbCancel")) CDS.Cancel();
            UpdateLabel();
        });
    }
    lay->addWidget(DBNavigator);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    lay->addWidget(Grid, 1);
    auto *status = new QHBoxLayout;
    PanelStatus = new QLabel(this);
    PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
    LabData = new QLabel(this);
    LabData->setObjectName(QStringLiteral("LabData"));
    status->addWidget(PanelStatus, 1);
    status->addWidget(LabData);
    lay->addLayout(status);
    Grid->Loaded();

    auto update = [this](DataSet &) { UpdateLabel(); };
    CDS.AfterOpen = CDS.AfterClose = CDS.AfterScroll = CDS.AfterInsert = CDS.AfterEdit = CDS.AfterCancel = update;
    // Posting and deleting are the two events that change stored records, so these two also
    // rewrite the file; the others just refresh the label.
    CDS.AfterPost = CDS.AfterDelete = [this](DataSet &) {
        writeBack();
        UpdateLabel();
    };
    resize(600, 400);
}

bool TSeeTableForm::SetTable(const QString &TableName)
{
    // The grid is detached before CDS is refilled and attached again only after a successful load,
    // so it does not follow the data set through the change.
    Grid->SetDataSource(nullptr);
    FDataSource.SetDataSet(nullptr);
    // Upper-casing makes the match ignore case: "a.b.dbf" gives ".DBF". A name without a suffix
    // gives "." and ends in the last branch, which returns false.
    const QString EXT = QLatin1Char('.') + QFileInfo(TableName).suffix().toUpper();
    try {
        Kind kind = None;
        if (EXT == QLatin1String(".XML") || EXT == QLatin1String(".CDS")) {
            CDS.LoadFromFile(TableName);
            kind = Packet;
        } else if (EXT == QLatin1String(".DBF")) {
            QFile f(TableName);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            // The header is read separately because writeBack needs its level, FoxPro flag and
            // language byte again.
            const QByteArray head = f.read(32);
            if (head.size() < 32)
                return false;
            // The cast matters where char is signed: 0x8C would otherwise become a negative number
            // and match none of the tests below.
            const int version = static_cast<unsigned char>(head.at(0));
            FDbfFoxPro = version == 0x30 || version == 0x31 || version == 0xF5;
            FDbfLevel = version == 0x04 || version == 0x8C ? 7 : 4;
            FDbfLanguage = static_cast<unsigned char>(head.at(29));
            DbfTable::ReadFile(TableName, CDS);
            kind = Dbf;
        } else if (EXT == QLatin1String(".DB")) {
            QFile f(TableName);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            // the code page of the data header (versions 4 and later)
            const QByteArray head = f.read(0x78);
            if (head.size() < 0x58)
                return false;
            const int version = static_cast<unsigned char>(head.at(0x39));
            // The code page is stored low byte first: bytes 0x62 0x03 give 98 + 768 = 866. A
            // header too short to hold both bytes gives 0, which the next line turns into 1251.
            const int codePage = head.size() >= 0x6C ? (static_cast<unsigned char>(head.at(0x6A)) | static_cast<unsigned char>(head.at(0x6B)) << 8) : 0;
            FParadoxCodePage = version >= 5 && codePage == 866 ? 866 : 1251;
            ParadoxTable::ReadFile(TableName, CDS);
            kind = Paradox;
        } else {
            return false;
        }
        CDS.SetLogChanges(false);
        // Kind and path are set after the reader has returned, so an exception while reading
        // leaves the earlier pair in place.
        FKind = kind;
        FTableName = TableName;
    } catch (const std::exception &) {
        return false;
    }
    FDataSource.SetDataSet(&CDS);
    Grid->SetDataSource(&FDataSource);
    PanelStatus->setText(TableName);
    UpdateLabel();
    show();
    QApplication::processEvents();
    return true;
}

// Rewrites the complete file from CDS in the format noted by SetTable. With kind None it does
// nothing, so events fired before the first successful load write no file.
void TSeeTableForm::writeBack()
{
    if (FKind == Packet) {
        WriteFileReplacing(FTableName, [this](const QString &temp) {
            // The format follows the name of the real file, not of the temporary one passed in:
            // ".xml" in any case gives XML, otherwise binary.
            CDS.SaveToFile(temp, FTableName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? PacketFormat::Xml
                                                                                              : PacketFormat::Binary);
        });
    } else if (FKind == Dbf) {
        DbfTable::WriteOptions o;
        o.Level = FDbfLevel;
        o.FoxPro = FDbfFoxPro;
        o.LanguageDriver = FDbfLanguage;
        const QDate today = QDate::currentDate();
        o.Year = today.year();
        o.Month = today.month();
        o.Day = today.day();
        // The writer works on the live data set, so the current record is bookmarked first and
        // returned to afterwards if the bookmark still holds.
        const Bookmark b = CDS.GetBookmark();
        WriteFileReplacing(FTableName, [&](const QString &temp) { DbfTable::WriteFile(temp, CDS, o); });
        if (CDS.BookmarkValid(b))
            CDS.GotoBookmark(b);
    } else if (FKind == Paradox) {
        ParadoxTable::WriteOptions o;
        o.CodePage = FParadoxCodePage;
        const Bookmark b = CDS.GetBookmark();
        WriteFileReplacing(FTableName, [&](const QString &temp) { ParadoxTable::WriteFile(temp, CDS, o); });
        if (CDS.BookmarkValid(b))
            CDS.GotoBookmark(b);
    }
}

// Shows "record:count" and colours it by state. On record 3 of 10 it reads "3:10", while inserting
// "*:10", and with the data set closed "0:0".
void TSeeTableForm::UpdateLabel()
{
    QPalette p = LabData->palette();
    // The normal colour comes from PanelStatus, because LabData's own palette may still hold the
    // green or red of the previous call.
    QColor colour = PanelStatus->palette().color(QPalette::WindowText);
    if (CDS.State() == dsEdit)
        colour = Qt::darkGreen;
    else if (CDS.State() == dsInsert)
        colour = Qt::red;
    p.setColor(QPalette::WindowText, colour);
    LabData->setPalette(p);
    if (!CDS.Active()) {
        LabData->setText(QStringLiteral("0:0"));
        return;
    }
    const int count = CDS.RecordCount();
    if (CDS.State() == dsInsert) {
        LabData->setText(QStringLiteral("*:") + QString::number(count));
        return;
    }
    int recNo = CDS.RecNo();
    // A negative record number is shown as one past the end, so with 10 records the label reads
    // "11:10".
    if (recNo < 0)
        recNo = count + 1;
    LabData->setText(QString::number(recNo) + QLatin1Char(':') + QString::number(count));
}
