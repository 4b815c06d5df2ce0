// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/config/application_data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

TEST(DataFolderWriteProblem, AWritableFolderIsMadeAndLeftEmpty)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("a/b/Corvelle"));
    EXPECT_EQ(dataFolderWriteProblem(folder), std::nullopt);
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the write check leaves nothing behind";
}

TEST(DataFolderWriteProblem, AFolderThatCannotBeMadeGivesTheSystemsReason)
{
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(dataFolderWriteProblem(root.filePath(QStringLiteral("file/Corvelle"))),
              QStringLiteral("Not a directory"));
    EXPECT_EQ(dataFolderWriteProblem(root.filePath(QStringLiteral("file"))), QStringLiteral("Not a directory"));
}

} // namespace
} // namespace corvelle
