#include "AboutUnit.h"

#include "AppDataFolderUnit.h"
#include "DataModule.h"
#include "Formatting.h"
#include "P2LabelUnit.h"
#include "ServiceRegistry.h"
#include "VexBuildSettings.h"
#include "zvControls.h"
#include "zvVariants.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Vexlager - торговый учет");
const QString kFamily = QStringLiteral("Vexlager");

// A link label: its address in the tool tip, opened on a click; it rises under the mouse (a
// two-pixel shadow to the lower right) and sinks while pressed (a one-pixel shadow upper left).
class TAboutLink : public QLabel
{
public:
    TAboutLink(const QString &caption, const QString &address, QWidget *parent) : QLabel(caption, parent)
    {
        setToolTip(address);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        setVisible(!address.isEmpty());
    }

protected:
    void enterEvent(QEnterEvent *e) override
    {
        shadow(2);
        move(pos() - QPoint(1, 1));
        QLabel::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        setGraphicsEffect(nullptr);
        move(pos() + QPoint(1, 1));
        QLabel::leaveEvent(e);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        shadow(-1);
        move(pos() + QPoint(2, 2));
        QLabel::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        shadow(2);
        move(pos() - QPoint(2, 2));
        QLabel::mouseReleaseEvent(e);
        const QString address = toolTip();
        if (!address.isEmpty())
            QDesktopServices::openUrl(QUrl(address.contains(QLatin1Char('@')) ? QStringLiteral("mailto:") + address : address));
    }

private:
    void shadow(int offset)
    {
        auto *effect = new QGraphicsDropShadowEffect(this);
        effect->setOffset(offset, offset);
        effect->setBlurRadius(0);
        setGraphicsEffect(effect);
    }
};

QLabel *namedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

QString AboutVersionLine(const QString &FileVersion, DateTime FileDate, const Variant &DbVersion, const Variant &Stid)
{
    return QStringLiteral("Текущая версия: %1 (%2) [DB %3 UID %4]")
        .arg(FileVersion, DateTimeToStr(FileDate), DbVersion.isNullOrEmpty() ? QStringLiteral("N/A") : AsString(DbVersion),
             Stid.isNullOrEmpty() ? QStringLiteral("0") : AsString(Stid));
}

TAboutForm::TAboutForm(QWidget *parent, IDMFibInterface *DM)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе ") + kTitle);
    auto *layout = new QVBoxLayout(this);
    Image = namedLabel("Image", QString(), this);
    LoadSplashPicture(Image, true);
    layout->addWidget(Image);
    LabelProgramName = namedLabel("LabelProgramName", QStringLiteral("Программа: ") + kTitle + QStringLiteral(" (") + kFamily + QLatin1Char(')'), this);
    LabelVer = namedLabel("LabelVer", QString(), this);
    LabelModuleName = namedLabel("LabelModuleName", QStringLiteral("Модуль:") + QStringLiteral(" Vexlager - складской учет"), this);
    LabelCreateYear = namedLabel("LabelCreateYear", QStringLiteral("Дата создания:"), this);
    LabDop = namedLabel("LabDop", QString(), this);
    for (QLabel *l : {LabelProgramName, LabelVer, LabelModuleName, LabelCreateYear, LabDop})
        layout->addWidget(l);
    auto *links = new QHBoxLayout;
    LabHomePage = new TAboutLink(QStringLiteral("Домашняя страница"), QStringLiteral(VEX_HOMEPAGE), this);
    LabHomePage->setObjectName(QStringLiteral("LabHomePage"));
    LabMail = new TAboutLink(QStringLiteral("Почта"), QStringLiteral(VEX_SUPPORT_MAIL), this);
    LabMail->setObjectName(QStringLiteral("LabMail"));
    links->addWidget(LabHomePage);
    links->addWidget(LabMail);
    links->addStretch();
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    links->addWidget(BtnClose);
    layout->addLayout(links);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);

    IDMFibInterface *dm = DM;
    std::shared_ptr<IDMFibInterface> registered;
    if (!dm) {
        registered = GetService<IDMFibInterface>();
        dm = registered.get();
    }
    Variant dbVersion, stid;
    if (dm && dm->GetFibDB() && dm->GetFibDB()->Connected()) {
        dbVersion = dm->GET_FIB_DB_VARS(QStringLiteral("db_version"));
        stid = dm->GET_FIB_DB_VARS(QStringLiteral("STID"));
    }
    const DateTime fileDate = dt::FromQDateTime(QFileInfo(GetProgramFilePath()).lastModified());
    LabelVer->setText(AboutVersionLine(QStringLiteral(VEX_FILE_VERSION), fileDate, dbVersion, stid));
    adjustSize();
}

void ShowAboutBox()
{
    TAboutForm form(MainForm());
    form.exec();
}
