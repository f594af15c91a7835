#pragma once
// A fresh embedded database for each test: the schema is run once into a template file kept
// in a shared folder (VEX_TEST_TEMPLATES, else <temp>/vex_test_templates) under a digest of the
// base scripts, so test processes of the same schema reuse it, and every test gets a copy of
// that file in the binary's temporary folder, which is removed when the binary ends.
#include "FbClient.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace testdb {

// The temporary folder of this test binary.
QString Folder();
// A new copy of the schema database; name is a file name inside Folder() (unique if empty).
QString FreshCopy(const QString &name = QString());
// A new copy of a database prepared once for every test process: the schema database that
// fill(path) filled, kept beside the schema templates under key and the schema's digest (key must
// change whenever what fill writes changes). name as for FreshCopy.
QString PreparedCopy(const QString &key, const std::function<void(const QString &path)> &fill, const QString &name = QString());
// A new attachment to path (embedded, SYSDBA).
std::unique_ptr<fb::Database> Attach(const QString &path);
// Runs isql-fb on a database (after the test's own attachments are closed) with the script
// given on standard input; returns its standard output. Fails the test on a non-zero exit.
QString Isql(const QString &path, const QString &script);

} // namespace testdb

// Fixture: db() is attached to a fresh copy; Other() opens another attachment ("another
// workstation"); CloseAll() detaches every attachment the fixture made.
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    fb::Database *db() { return FDb.get(); }
    const QString &path() const { return FPath; }
    fb::Database *Other();
    void CloseAll();

private:
    QString FPath;
    std::unique_ptr<fb::Database> FDb;
    std::vector<std::unique_ptr<fb::Database>> FOthers;
};
