#include "DMShared.h"

#include <QDir>

static void initCoreUiResources() { Q_INIT_RESOURCE(core_ui); }

namespace {

TDMShared *&globalShared()
{
    static TDMShared *shared = nullptr;
    return shared;
}

// The resource pictures of one list: ":/dmshared/<prefix>_<index>_<name>.png" in index order.
void loadList(TImageList *list, const QString &prefix)
{
    const QDir dir(QStringLiteral(":/dmshared"));
    std::vector<std::pair<int, QString>> files;
    for (const QString &name : dir.entryList({prefix + QStringLiteral("_*.png")}, QDir::Files)) {
        bool ok = false;
        const int index = name.section(QLatin1Char('_'), 1, 1).toInt(&ok);
        if (ok)
            files.emplace_back(index, name);
    }
    std::sort(files.begin(), files.end());
    for (const auto &f : files)
        list->Add(QImage(dir.filePath(f.second)).convertToFormat(QImage::Format_ARGB32));
}

} // namespace

TDMShared *DMShared() { return globalShared(); }

TImageList::TImageList(int width, int height, QObject *parent) : QObject(parent), FWidth(width), FHeight(height) {}

int TImageList::Add(const QImage &image)
{
    QImage img = image;
    if (!img.isNull() && (img.width() != FWidth || img.height() != FHeight))
        img = img.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FImages.push_back(img);
    return int(FImages.size()) - 1;
}

QImage TImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return QImage();
    return FImages[size_t(index)];
}

QIcon TImageList::Icon(int index) const
{
    const QImage img = Image(index);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

TDMShared::TDMShared(QObject *parent)
    : QObject(parent), ImageList11(new TImageList(11, 11, this)), ImageList16(new TImageList(16, 16, this)),
      ImageList20(new TImageList(24, 24, this))
{
    setObjectName(QStringLiteral("DMShared"));
    initCoreUiResources();
    loadList(ImageList11, QStringLiteral("11"));
    loadList(ImageList16, QStringLiteral("16"));
    loadList(ImageList20, QStringLiteral("20"));
    if (!globalShared())
        globalShared() = this;
}

TDMShared::~TDMShared() { DataModuleDestroy(); }

void TDMShared::DataModuleDestroy()
{
    if (globalShared() == this)
        globalShared() = nullptr;
}
