#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// The folders below qrx_client/ whose every file the script draws.
const QStringList drawn_folders{QStringLiteral("pic"), QStringLiteral("resources/bitmap")};

QStringList files_below(const QDir& root) {
    QStringList files;
    for (const QString& folder : drawn_folders) {
        QDirIterator it(root.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << root.relativeFilePath(it.next());
        }
    }
    files.sort();
    return files;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Picgen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(output_.isValid());
        QProcess script;
        script.start(QStringLiteral(QRX_PICGEN), {output_.path()});
        ASSERT_TRUE(script.waitForFinished(60000)) << script.errorString().toStdString();
        ASSERT_EQ(script.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        ASSERT_TRUE(other_output_.isValid());
        const QDir other(other_output_.path());
        ASSERT_EQ(QProcess::execute(QStringLiteral(QRX_DRAW_PICTURES),
                                    {other.filePath(QStringLiteral("pic")),
                                     other.filePath(QStringLiteral("resources/bitmap"))}),
                  0);
    }

    QTemporaryDir output_;
    QTemporaryDir other_output_;  // the other picture program's drawing
    const QDir committed_{QStringLiteral(QRX_CLIENT_SOURCE_DIR)};
};

TEST_F(Picgen, EveryDrawnPictureIsCommittedAsDrawn) {
    const QDir drawn(output_.path());
    const QStringList drawn_files = files_below(drawn);
    ASSERT_FALSE(drawn_files.isEmpty());
    for (const QString& file : drawn_files) {
        const QByteArray expected = contents(drawn.filePath(file));
        EXPECT_FALSE(expected.isEmpty()) << file.toStdString();
        EXPECT_TRUE(contents(committed_.filePath(file)) == expected)
            << file.toStdString() << " differs from the script's drawing: run picgen and commit";
    }
    // Every bitmap resource is drawn by this script or by tools/pictures.
    const QStringList other_files = files_below(QDir(other_output_.path()));
    for (const QString& file : files_below(committed_)) {
        if (file.startsWith(QStringLiteral("resources/bitmap/"))) {
            EXPECT_TRUE(drawn_files.contains(file) || other_files.contains(file))
                << file.toStdString() << " is drawn by nobody";
        }
    }
}

TEST_F(Picgen, DrawingTwiceGivesTheSameBytes) {
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    ASSERT_EQ(QProcess::execute(QStringLiteral(QRX_PICGEN), {second.path()}), 0);
    const QDir first_root(output_.path());
    const QDir second_root(second.path());
    for (const QString& file : files_below(first_root)) {
        EXPECT_TRUE(contents(first_root.filePath(file)) == contents(second_root.filePath(file)))
            << file.toStdString();
    }
}

TEST(PicgenUsage, WithoutAFolderTheScriptRefusesToRun) {
    EXPECT_EQ(QProcess::execute(QStringLiteral(QRX_PICGEN), {}), 2);
}

}  // namespace
