/*
 * Checks the picture-drawing script against the pictures committed in the client source tree. The
 * fixture runs the script into a temporary folder. One test compares every drawn file under pic
 * and resources/bitmap with its committed copy and flags committed files that no run draws.
 * Another runs the script twice to show the output repeats byte for byte, and a last one checks
 * the exit code without a folder. Comparison tries exact bytes first, then falls back to
 * frame-by-frame pixels within a tolerance of 2.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// The folders below qrx_client/ whose every file the script draws.
const QStringList drawn_folders{QStringLiteral("pic"), QStringLiteral("resources/bitmap")};

// The paths are relative to root and sorted, so lists from two roots can be compared by relative
// name.
QStringList files_below(const QDir& root) {
    QStringList files;
    for (const QString& folder : drawn_folders) {
        // QDir::Files skips directories, and Subdirectories walks the whole tree under each
        // folder.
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
    // A missing or unreadable file gives an empty array, which never equals a non-empty drawing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every frame of the two files has the same size and each channel of each pixel differs by at
// most `tolerance`.
bool same_frames(const QString& a, const QString& b, int tolerance) {
    QImageReader first(a);
    QImageReader second(b);
    int frames = 0;
    // The loop runs until both readers are exhausted. If one has more frames, read() on the other
    // gives a null image, and the result is false.
    while (first.canRead() || second.canRead()) {
        // Converting both to ARGB32 compares pixels even when the files store them in different
        // formats.
        const QImage x = first.read().convertToFormat(QImage::Format_ARGB32);
        const QImage y = second.read().convertToFormat(QImage::Format_ARGB32);
        if (x.isNull() || y.isNull() || x.size() != y.size()) {
            return false;
        }
        for (int row = 0; row < x.height(); ++row) {
            for (int col = 0; col < x.width(); ++col) {
                const QRgb p = x.pixel(col, row);
                const QRgb q = y.pixel(col, row);
                // With tolerance 2, channels 100 and 102 pass while 100 and 103 fail.
                if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                    std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                    std::abs(qBlue(p) - qBlue(q)) > tolerance ||
                    std::abs(qAlpha(p) - qAlpha(q)) > tolerance) {
                    return false;
                }
            }
        }
        ++frames;
    }
    // Two files with no readable frame never enter the loop, so they do not count as the same.
    return frames > 0;
}

// The committed file is the script's drawing: the same bytes, or, for a picture the painter
// anti-aliases, which may round a channel differently on another processor, the same pixels
// give or take 2.
bool committed_as_drawn(const QString& committed, const QString& drawn) {
    // Byte equality is tried first; it also covers files that are not images.
    return contents(committed) == contents(drawn) || same_frames(committed, drawn, 2);
}

class Picgen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(output_.isValid());
        QProcess script;
        // The output folder is the script's only argument.
        script.start(QStringLiteral(QRX_PICGEN), {output_.path()});
        // The script gets 60 seconds; on timeout the process error is shown.
        ASSERT_TRUE(script.waitForFinished(60000)) << script.errorString().toStdString();
        ASSERT_EQ(script.exitStatus(), QProcess::NormalExit);
        // A failing script reports its stderr with the exit code.
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    }

    QTemporaryDir output_;
    const QDir committed_{QStringLiteral(QRX_CLIENT_SOURCE_DIR)};
};

TEST_F(Picgen, EveryDrawnPictureIsCommittedAsDrawn) {
    const QDir drawn(output_.path());
    const QStringList drawn_files = files_below(drawn);
    // Guards against a script that draws nothing passing every check vacuously.
    ASSERT_FALSE(drawn_files.isEmpty());
    for (const QString& file : drawn_files) {
        const QByteArray expected = contents(drawn.filePath(file));
        EXPECT_FALSE(expected.isEmpty()) << file.toStdString();
        EXPECT_TRUE(committed_as_drawn(committed_.filePath(file), drawn.filePath(file)))
            << file.toStdString() << " differs from the script's drawing: run picgen and commit";
    }
    // The reverse direction: any committed file under the drawn folders must also come from the
    // script.
    for (const QString& file : files_below(committed_)) {
        EXPECT_TRUE(drawn_files.contains(file)) << file.toStdString() << " is drawn by nobody";
    }
}

TEST_F(Picgen, DrawingTwiceGivesTheSameBytes) {
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    // execute returns the exit code; the second run writes to its own folder.
    ASSERT_EQ(QProcess::execute(QStringLiteral(QRX_PICGEN), {second.path()}), 0);
    const QDir first_root(output_.path());
    const QDir second_root(second.path());
    for (const QString& file : files_below(first_root)) {
        // Here the files must match exactly, with no pixel tolerance.
        EXPECT_TRUE(contents(first_root.filePath(file)) == contents(second_root.filePath(file)))
            << file.toStdString();
    }
}

TEST(PicgenUsage, WithoutAFolderTheScriptRefusesToRun) {
    // Run with no folder argument, the script exits with code 2.
    EXPECT_EQ(QProcess::execute(QStringLiteral(QRX_PICGEN), {}), 2);
}

}  // namespace
