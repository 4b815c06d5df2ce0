// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/config/application_data_folder.h"

#include "core/error/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace corvelle::testing {
namespace {

/// Points XDG_DATA_HOME at `path` for the life of the object.
class DataHome {
public:
    explicit DataHome(const QString &path)
        : _before(qgetenv("XDG_DATA_HOME"))
        , _wasSet(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", path.toUtf8());
    }
    ~DataHome()
    {
        if (_wasSet)
            qputenv("XDG_DATA_HOME", _before);
        else
            qunsetenv("XDG_DATA_HOME");
    }

private:
    QByteArray _before;
    bool _wasSet;
};

TEST(ApplicationDataFolder, IsTheApplicationsFolderInTheUsersDataHomeMadeIfMissing)
{
    QTemporaryDir home;
    const DataHome dataHome(home.filePath(QStringLiteral("not/yet")));
    const QString expected = home.filePath(QStringLiteral("not/yet/Corvelle"));
    EXPECT_EQ(applicationDataFolder(), expected);
    EXPECT_TRUE(QDir(expected).exists());
    EXPECT_EQ(applicationDataFolder(), expected) << "an existing folder is used as it is";
}

TEST(ApplicationDataFolder, AFolderThatCannotBeMadeIsAnIoError)
{
    QTemporaryDir home;
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const DataHome dataHome(blocker.fileName());
    try {
        applicationDataFolder();
        ADD_FAILURE() << "no error";
    } catch (const IoException &e) {
        EXPECT_EQ(e.text(), "IOException: cannot create the folder " + blocker.fileName().toStdString() + "/Corvelle");
    }
}

} // namespace
} // namespace corvelle::testing
