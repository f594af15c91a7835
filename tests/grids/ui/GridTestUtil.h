#pragma once
// A grid over a small in-memory dataset, and a recording user-interface port, for the window
// tests of the grids.
#include "TestFiles.h"
#include "GridLayoutList.h"
#include "AppDataFolderUnit.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <QImage>
#include <memory>

// Every grid keeps its layouts under a temporary program folder of its own test: a grid saves
// its layout when it is destroyed and the next grid of the same name reads it back, so tests
// that shared one folder saw each other's layouts (row heights, columns, colours). Registered
// once, whichever test files include this header.
class TempProgramFolder : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        dir = std::make_unique<QTemporaryDir>();
        SetProgramFilePath(dir->path() + QStringLiteral("/prog/vexlager"));
        QDir().mkpath(dir->path() + QStringLiteral("/prog"));
        vex::test::MarkPortableFolder(dir->path() + QStringLiteral("/prog"));
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        SetProgramFilePath(QString());
        dir.reset();
    }
    std::unique_ptr<QTemporaryDir> dir;
};
inline const bool TempProgramFolderListener = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempProgramFolder);
    return true;
}();

// ID, NAME (string 20), PRICE_IN, PRICE_OUT (float), DT (date): rows 1..n, NAME "name<i>".
inline void MakeGoods(MemDataSet &ds, int rows)
{
    ds.Close();
    ds.GetFieldDefs().Clear();
    ds.GetFieldDefs().Add("ID", ftInteger);
    ds.GetFieldDefs().Add("NAME", ftString, 20);
    ds.GetFieldDefs().Add("PRICE_IN", ftFloat);
    ds.GetFieldDefs().Add("PRICE_OUT", ftFloat);
    ds.GetFieldDefs().Add("DT", ftDate);
    ds.CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(i);
        ds.FieldByName("NAME")->SetAsString(QStringLiteral("name%1").arg(i));
        ds.FieldByName("PRICE_IN")->SetAsFloat(i * 10);
        ds.FieldByName("PRICE_OUT")->SetAsFloat(i * 12);
        ds.FieldByName("DT")->SetAsDateTime(45000 + i);
        ds.Post();
    }
    ds.First();
}

// The layout saver's unit settings back to their start values.
inline void ResetLayoutUnit()
{
    LayoutBaseFolder.clear();
    LayoutLocalFolder.clear();
    LayoutPerUser = false;
    LayoutUserID.clear();
    LastConvertedFolder.clear();
    GridEditorAllowed = true;
    GridLook() = GlobalGridLook();
}

struct GridFixture
{
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> oldPort;
    MemDataSet ds;
    DataSource src{nullptr, &ds};
    std::unique_ptr<TzvDBGrid> grid;

    explicit GridFixture(int rows = 10)
    {
        oldPort = SetUiPort(port);
        MakeGoods(ds, rows);
        grid = std::make_unique<TzvDBGrid>();
        grid->resize(600, 400);
        grid->SetDataSource(&src);
    }
    ~GridFixture()
    {
        grid.reset();
        SetUiPort(oldPort);
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        int k = key;
        grid->KeyDown(k, mods);
        QApplication::processEvents();
    }
    // The grid as painted.
    QImage image() { return grid->grab().toImage(); }
    // A point inside the cell of a data row and column, in grid coordinates, away from text.
    QPoint cellPoint(int row, int col, bool rightEdge = true)
    {
        const QRect r = grid->visualRect(grid->model()->index(row, col));
        const QPoint p(rightEdge ? r.right() - 4 : r.left() + 4, r.center().y());
        return grid->viewport()->mapTo(grid.get(), p);
    }
    QColor pixel(int row, int col) { return image().pixelColor(cellPoint(row, col)); }
};

namespace gridtest {
inline QString u(const char *s) { return QString::fromUtf8(s); }
// Where the grids keep their stored layouts.
inline QString gridsFolder() { return GetAppLocalDataFolder() + QStringLiteral("Grids/"); }
} // namespace gridtest
